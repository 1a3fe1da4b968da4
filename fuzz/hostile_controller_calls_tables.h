// Rows of kCalls for tables, gear, cam and compare, included by hostile_controller.cpp.
