// Rows of kCalls for coordinated motion and path geometry, included by hostile_controller.cpp.
