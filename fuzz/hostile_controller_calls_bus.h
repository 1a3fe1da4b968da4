// Rows of kCalls for the fieldbus, ENI and parameter-file calls, included by hostile_controller.cpp.
