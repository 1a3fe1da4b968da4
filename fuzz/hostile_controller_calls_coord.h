// Rows of kCalls for coordinated motion and path geometry, included by hostile_controller.cpp.
// Axis lists name axes 0, 1 (and 2), as a list needs distinct axes; coordinate system 0. The
// line, arc, IO and FIFO entries of a list are left out: their replies carry the result alone.
// The single moves and generators are in: with the older command forms they open a list, and
// the open reads each axis position; the generators also poll the list's free space and run
// state. The wait of the rectangle polls every 1 ms and ends with the script of replies.

    {"RVPAX_Motion_Liner_GetRemainBufferSpace", [](Outs& o) -> Rc { return RVPAX_Motion_Liner_GetRemainBufferSpace(kConn, 0, o.out<int32_t>()); }},
    {"RVPAX_Motion_Liner_GetCurMark", [](Outs& o) -> Rc { return RVPAX_Motion_Liner_GetCurMark(kConn, 0, o.out<int32_t>()); }},
    {"RVPAX_Motion_Liner_GetState", [](Outs& o) -> Rc { return RVPAX_Motion_Liner_GetState(kConn, 0, o.out<uint8_t>()); }},
    {"RVPAX_Motion_GetVectorSpeed", [](Outs& o) -> Rc { return RVPAX_Motion_GetVectorSpeed(kConn, 0, o.out<double>()); }},
    {"pax_get_vector_profile_unit", [](Outs& o) -> Rc { return pax_get_vector_profile_unit(kConn, 0, o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>()); }},
    {"pax_get_vector_profile_unit_acc", [](Outs& o) -> Rc { return pax_get_vector_profile_unit_acc(kConn, 0, o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>()); }},
    {"pax_get_vector_s_profile", [](Outs& o) -> Rc { return pax_get_vector_s_profile(kConn, 0, 0, o.out<double>()); }},
    {"pax_get_vector_profile_limit_unit", [](Outs& o) -> Rc { return pax_get_vector_profile_limit_unit(kConn, 0, o.out<double>(), o.out<double>(), o.out<double>()); }},
    {"pax_get_vector_profile_limit_by_axis", [](Outs& o) -> Rc { return pax_get_vector_profile_limit_by_axis(kConn, 0, o.out<uint16_t>()); }},
    {"pax_get_vector_dec_stop_time", [](Outs& o) -> Rc { return pax_get_vector_dec_stop_time(kConn, 0, o.out<double>()); }},
    {"pax_get_arc_limit", [](Outs& o) -> Rc { return pax_get_arc_limit(kConn, 0, o.out<uint16_t>(), o.out<double>(), o.out<double>()); }},
    {"pax_line_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_line_unit(kConn, 0, 2, ax, o.in<double>(2), 0); }},
    {"pax_arc_move_center_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_arc_move_center_unit(kConn, 0, 2, ax, o.in<double>(2), o.in<double>(2), 0, 0, 0); }},
    {"pax_arc_move_radius_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_arc_move_radius_unit(kConn, 0, 2, ax, o.in<double>(2), 5, 0, 0, 0); }},
    {"pax_arc_move_3points_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_arc_move_3points_unit(kConn, 0, 2, ax, o.in<double>(2), o.in<double>(2), 0, 0); }},
    {"pax_arc_move_angle_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_arc_move_angle_unit(kConn, 0, 2, ax, o.in<double>(2), o.in<double>(2), 90, 0); }},
    {"pax_arc_move_center_angle_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_arc_move_center_angle_unit(kConn, 0, 2, ax, o.in<double>(2), o.in<double>(2), 450, 0, 1, 0); }},
    {"pax_circle_move_center_unit", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1}; return pax_circle_move_center_unit(kConn, 0, 2, ax, o.in<double>(2), o.in<double>(2), 0, 1, 0); }},
    {"pax_ellipse_move", [](Outs& o) -> Rc { const uint16_t ax[] = {0, 1, 2}; return pax_ellipse_move(kConn, 0, 3, ax, o.in<double>(3), o.in<double>(3), 1, 2, 0, 0); }},
    {"pax_conti_open_list", [](Outs&) -> Rc { const uint16_t ax[] = {0, 1, 2}; return pax_conti_open_list(kConn, 0, 3, ax); }},
    {"pax_conti_remain_space", [](Outs&) -> Rc { return pax_conti_remain_space(kConn, 0); }, kValue},
    // With the FIFO on, the free slots keep room for the record still held on the host; the
    // record is dropped again so no later input sends it.
    {"pax_conti_remain_space_fifo", [](Outs& o) -> Rc {
       const uint16_t ax[] = {0, 1};
       pax_conti_fifo_list_enable(kConn, 0, 1);
       pax_conti_line_unit_fifo(kConn, 0, 2, ax, o.in<double>(2), 0, 0);
       const Rc space = pax_conti_remain_space(kConn, 0);
       pax_conti_reset_list_fifo(kConn, 0);
       return space;
     }, kValue},
    {"pax_conti_read_current_mark", [](Outs&) -> Rc { return pax_conti_read_current_mark(kConn, 0); }, kValue},
    {"pax_conti_get_run_state", [](Outs&) -> Rc { return pax_conti_get_run_state(kConn, 0); }, kValue},
    {"pax_conti_check_done", [](Outs&) -> Rc { return pax_conti_check_done(kConn, 0); }, kValue},
    {"pax_check_done_multicoor", [](Outs&) -> Rc { return pax_check_done_multicoor(kConn, 0); }, kValue},
    {"pax_check_done_crd", [](Outs&) -> Rc { return pax_check_done_crd(kConn, 0); }, kValue},
    // The state is 0 after a failed exchange: written whatever the result.
    {"pax_check_done_multicoor_ex", [](Outs& o) -> Rc { return pax_check_done_multicoor_ex(kConn, 0, o.out<uint16_t>()); }, kWritesOnFailure},
    {"pax_read_vector_speed_unit", [](Outs& o) -> Rc { return pax_read_vector_speed_unit(kConn, 0, o.out<double>()); }},
    {"pax_read_vector_length_unit", [](Outs& o) -> Rc { return pax_read_vector_length_unit(kConn, 0, o.out<double>(), o.out<double>()); }},
    {"pax_get_axis_follow_line_enable", [](Outs& o) -> Rc { return pax_get_axis_follow_line_enable(kConn, 0, o.out<uint16_t>()); }},
    {"pax_conti_get_blend", [](Outs& o) -> Rc { return pax_conti_get_blend(kConn, 0, o.out<uint16_t>()); }},
    {"pax_conti_get_lookahead_mode", [](Outs& o) -> Rc { return pax_conti_get_lookahead_mode(kConn, 0, o.out<uint16_t>(), o.out<uint32_t>(), o.out<double>(), o.out<double>()); }},
    {"pax_conti_get_fairing_enable", [](Outs& o) -> Rc { return pax_conti_get_fairing_enable(kConn, 0, o.out<uint16_t>(), o.out<double>()); }},
    {"pax_conti_get_involute_mode", [](Outs& o) -> Rc { return pax_conti_get_involute_mode(kConn, 0, o.out<uint16_t>()); }},
    {"pax_conti_get_pause_output", [](Outs& o) -> Rc { return pax_conti_get_pause_output(kConn, 0, o.out<uint16_t>(), o.out<int32_t>(), o.out<int32_t>()); }},
    {"pax_get_arc_zone_limit_config_unit", [](Outs& o) -> Rc { return pax_get_arc_zone_limit_config_unit(kConn, o.out<uint16_t>(3), o.out<uint16_t>(), o.out<double>(3), o.out<double>(), o.out<uint16_t>(), o.out<uint16_t>()); }},
    {"pax_get_arc_zone_limit_axis_status", [](Outs&) -> Rc { return pax_get_arc_zone_limit_axis_status(kConn, 0); }, kValue},
    {"pax_get_arc_zone_limit_enable", [](Outs& o) -> Rc { return pax_get_arc_zone_limit_enable(kConn, o.out<uint16_t>()); }},
    {"pax_conti_get_pwm_follow_speed", [](Outs& o) -> Rc { return pax_conti_get_pwm_follow_speed(kConn, 0, 0, o.out<uint16_t>(), o.out<double>(), o.out<double>(), o.out<double>()); }},
    {"pax_conti_get_da_follow_speed", [](Outs& o) -> Rc { return pax_conti_get_da_follow_speed(kConn, 0, 0, o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>()); }},
    // 61 points of 12 axes: three packets, each sent once the one before answered 0.
    {"RVPAX_Motion_Send_BSplineParam", [](Outs& o) -> Rc { return RVPAX_Motion_Send_BSplineParam(kConn, 0, 12, o.in<uint16_t>(12), 0, 61, 0, 0, 0, o.in<double>(61), o.in<double>(61), o.in<double>(61), o.in<double>(61)); }},
    // The generators need the list's known position: the row opens the list first.
    {"pax_conti_rectangle_move_unit", [](Outs&) -> Rc {
       const uint16_t ax[] = {0, 1};
       const double target[] = {10, 10};
       const double mark[] = {10, 0};
       pax_conti_open_list(kConn, 0, 2, ax);
       return pax_conti_rectangle_move_unit(kConn, 0, 2, ax, target, mark, 2, 0, 0, 0);
     }},
    {"pax_conti_helix_move_unit", [](Outs&) -> Rc {
       const uint16_t ax[] = {0, 1, 2};
       const double start[] = {0, 0, 0};
       const double target[] = {10, 0, 5};
       pax_conti_open_list(kConn, 0, 3, ax);
       return pax_conti_helix_move_unit(kConn, 0, 3, ax, start, target, 0, 2, 0, 0);
     }},
    {"pax_helix_move_unit", [](Outs&) -> Rc {
       const uint16_t ax[] = {0, 1};
       const double start[] = {0, 0};
       const double target[] = {10, 0};
       return pax_helix_move_unit(kConn, 0, 2, ax, start, target, 1, 2, 0);
     }},
    {"pax_rectangle_move_unit", [](Outs&) -> Rc {
       const uint16_t ax[] = {0, 1};
       const double target[] = {10, 10};
       const double mark[] = {0, 10};
       return pax_rectangle_move_unit(kConn, 0, 2, ax, target, mark, 2, 1, 0);
     }},
    {"pax_nurbs_move_unit", [](Outs&) -> Rc {
       const uint16_t ax[] = {0, 1};
       const double x[] = {0, 1, 2, 3};
       const double y[] = {0, 2, 2, 0};
       return pax_nurbs_move_unit(kConn, 0, ax, x, y, 4, 2, 0, 0);
     }},
    {"pax_conti_open_list_ex", [](Outs&) -> Rc { const uint16_t ax[] = {0, 1}; return pax_conti_open_list_ex(kConn, 0, 2, ax); }},
