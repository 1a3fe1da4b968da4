// Rows of kCalls for the fieldbus, ENI and parameter-file calls, included by hostile_controller.cpp.
// Left out: the 48 second names (every rvzel_ call, the six remote IO *_extern calls and
// zels_get_current_fieldbus_errorcode), which forward to a call that has a row; the setters
// whose reply carries only the result code; zels_axis_io_status (sends nothing); and the
// catalogue merge and Path_To_Abs, which talk to no controller.
//
// A call that reads or writes files gets paths in the process's scratch directory; a file
// the call reads is written there first: a catalogue of one device, an ENI file to
// download, or a parameter file of 8 axes and 4 coordinate systems as an upload writes it.
// Files the calls write have names of their own, so no input changes what another reads.
#define PAX_BUS_FILE(name, text) scratch_file(name, text)
#define PAX_BUS_AXIS(n)                                                                                   \
  "[ParaAxis" #n "]\nPulseMode = 0\nPulseUnit = 1.000\nStartVel = 0.000\nStopVel = 0.000\nTacc = 0.100\n"  \
  "Tdec = 0.100\nTspara = 0.000\nRunVel = 100.000\nSlValid = 0\nSlSource = 0\nSlStopMode = 0\n"            \
  "SlNlimitValue = 0.000\nSlPlimitValue = 0.000\nBackLash = 0.000\nEncoderCountMode = 0\n"                 \
  "EncoderCountReverse = 0\nPlanMode = 0\nHomeVelLow = 10.000\nHomingLatchSrc = 0\nInpValid = 0\n"         \
  "PelMsgMapIoType = 0\nPelMsgMapIoIndex = 0\nPelMsgMapIoFilter = 0.000\nNelMsgMapIoType = 1\n"            \
  "OrgMsgMapIoType = 2\nOrgMsgMapIoIndex = 0\nOrgMsgMapIoFilter = 0.000\nNelMsgMapIoIndex = 0\n"           \
  "NelMsgMapIoFilter = 0\nInpHighValid = 0\nInpMsgMapIoType = 6\nInpMsgMapIoIndex = 0\n"                   \
  "InpMsgMapIoFilter = 0.000\nHomeVelHigh = 100.000\nHomeTacc = 0.100\nHomeMode = 0\n"                     \
  "HomeOffsetPos = 0.000\nHomeDir = 0\nHomeHighValid = 0\nHomeFinishMode = 0\nEzHighValid = 0\n"           \
  "ElValid = 0\nEMGValid = 0\nEMGHighValid = 0\nEmgMsgMapIoType = 6\nEmgMsgMapIoIndex = 0\n"               \
  "EmgMsgMapIoFilter = 0.000\nElHighValid = 0\nElStopMode = 0\nDstpValid = 0\nDstpHighValid = 0\n"         \
  "DstpTime = 0.000\nDstpMsgMapIoType = 6\nDstpMsgMapIoIndex = 0\nDstpMsgMapIoFilter = 0.000\n"            \
  "AlmValid = 0\nAlmHighValid = 0\nAlmMsgMapIoType = 4\nAlmMsgMapIoIndex = 0\nAlmMsgMapIoFilter = 0.000\n\n"
#define PAX_BUS_LINER(n) \
  "[ParaLiner" #n "]\nStartVel = 0.000\nStopVel = 0.000\nTacc = 0.100\nTdec = 0.100\nTspara = 0.000\nRunVel = 100.000\n\n"
#define PAX_BUS_PARAFILE                                                                                            \
  PAX_BUS_FILE("sound.ini", PAX_BUS_AXIS(0) PAX_BUS_AXIS(1) PAX_BUS_AXIS(2) PAX_BUS_AXIS(3) PAX_BUS_AXIS(4)        \
                                PAX_BUS_AXIS(5) PAX_BUS_AXIS(6) PAX_BUS_AXIS(7) PAX_BUS_LINER(0) PAX_BUS_LINER(1) \
                                    PAX_BUS_LINER(2) PAX_BUS_LINER(3) "[CardInf]\nFileValid = 65278\n")
// Vendor 1, product 2: one axis, two digital channels and one analog channel each way.
#define PAX_BUS_CATALOGUE                                                                                    \
  PAX_BUS_FILE("devices.ini",                                                                                \
               "[Device0]\nDeviceNum = 1\n\n[Device1]\nVendorId = 0x1\nProductCode = 0x2\nDeviceName = Drive\n" \
               "MaxAxisNum = 1\nMaxInput = 2\nMaxOutput = 2\nMaxADInput = 1\nMaxDAOutput = 1\n"              \
               "InputMap0 = 0x60410000\nOutputMap0 = 0x60400000\nADInputMap0 = 0x60640000\n"                 \
               "DAOutputMap0 = 0x607A0000\n")
#define PAX_BUS_ENI PAX_BUS_FILE("eni.xml", "<?xml version=\"1.0\"?>\r<Config>\r  <Slaves>\r  </Slaves>\r</Config>")
#define PAX_BUS_OUT(name) PAX_BUS_FILE(name, nullptr)

    // Object dictionaries, drive shortcuts and drive words.
    {"zels_get_manager_od", [](Outs& o) -> Rc { return zels_get_manager_od(kConn, 0, 0x6041, 0, 16, o.out<uint64_t>()); }},
    {"zels_get_node_od", [](Outs& o) -> Rc { return zels_get_node_od(kConn, 0, 1, 0x6041, 0, 16, o.out<uint64_t>()); }},
    {"zels_get_node_od_float", [](Outs& o) -> Rc { return zels_get_node_od_float(kConn, 0, 1, 0x6041, 0, 32, o.out<float>()); }},
    {"zels_get_node_od_pbyte", [](Outs& o) -> Rc { return zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 200, o.out<uint8_t>(200)); }},
    {"zels_set_alarm_clear", [](Outs&) -> Rc { return zels_set_alarm_clear(kConn, 0, 1); }},
    {"zels_get_axis_contrlword", [](Outs& o) -> Rc { return zels_get_axis_contrlword(kConn, 0, o.out<uint64_t>()); }},
    {"zels_get_axis_contrlmode", [](Outs& o) -> Rc { return zels_get_axis_contrlmode(kConn, 0, o.out<uint64_t>()); }},
    {"zels_get_axis_statusword", [](Outs& o) -> Rc { return zels_get_axis_statusword(kConn, 0, o.out<uint16_t>()); }},
    {"pax_get_sevon_enable", [](Outs& o) -> Rc { return pax_get_sevon_enable(kConn, 0, o.out<int16_t>()); }},
    {"zels_get_errcode", [](Outs& o) -> Rc { return zels_get_errcode(kConn, 0, o.out<uint64_t>()); }},
    {"zels_get_card_errcode", [](Outs& o) -> Rc { return zels_get_card_errcode(kConn, o.out<uint64_t>()); }},
    {"zels_get_axis_errcode", [](Outs& o) -> Rc { return zels_get_axis_errcode(kConn, 0, o.out<uint64_t>()); }},
    // PDO trace: the read-out buffer holds 40 records of the largest size a 19-record chunk
    // can carry (106 bytes); earlier chunks stay in it when a later one fails.
    {"zels_get_pdo_trace", [](Outs& o) -> Rc { return zels_get_pdo_trace(kConn, 0, 0, o.out<uint16_t>(), o.out<uint32_t>(), o.out<int16_t>(507), o.out<int16_t>(507)); }},
    {"zels_get_pdo_trace_trig_para", [](Outs& o) -> Rc { return zels_get_pdo_trace_trig_para(kConn, 0, 0, o.out<int16_t>(), o.out<int16_t>(), o.out<int32_t>(), o.out<int16_t>()); }},
    {"zels_get_pdo_trace_num", [](Outs& o) -> Rc { return zels_get_pdo_trace_num(kConn, 0, 0, o.out<int32_t>(), o.out<uint32_t>()); }},
    {"zels_get_pdo_trace_state", [](Outs& o) -> Rc { return zels_get_pdo_trace_state(kConn, 0, 0, o.out<int16_t>()); }},
    {"zels_read_pdo_trace_data", [](Outs& o) -> Rc { return zels_read_pdo_trace_data(kConn, 0, 0, 0, 40, o.out<uint64_t>(), o.out<uint8_t>(40 * 106)); }, kWritesOnFailure},
    // Bus diagnostics; the offset getter stores 0.0 on failure.
    {"zels_get_current_fieldbus_state_info", [](Outs& o) -> Rc { return zels_get_current_fieldbus_state_info(kConn, 0, o.out<uint16_t>(), o.out<uint16_t>(), o.out<uint16_t>(), o.out<uint64_t>()); }},
    {"zels_get_detail_fieldbus_state_info", [](Outs& o) -> Rc { return zels_get_detail_fieldbus_state_info(kConn, 0, 0, o.out<int32_t>(), o.out<uint32_t>(), o.out<int16_t>(202), o.out<int16_t>(202), o.out<int16_t>(202), o.out<int32_t>(202)); }},
    {"zels_get_fieldbus_error_switch", [](Outs& o) -> Rc { return zels_get_fieldbus_error_switch(kConn, 0, o.out<int16_t>()); }},
    {"zels_get_offset_pos", [](Outs& o) -> Rc { return zels_get_offset_pos(kConn, 0, o.out<double>()); }, kWritesOnFailure},
    // PDO buffers: the multi-axis calls read the state mask back.
    {"pax_pdo_buffer_run_state", [](Outs& o) -> Rc { return pax_pdo_buffer_run_state(kConn, 0, o.out<int32_t>(), o.out<int32_t>(), o.out<int32_t>(), o.out<int32_t>()); }},
    {"pax_pdo_buffer_start_multi", [](Outs& o) -> Rc { return pax_pdo_buffer_start_multi(kConn, 2, o.in<int16_t>(2), o.out<int16_t>(2)); }},
    {"pax_pdo_buffer_pause_multi", [](Outs& o) -> Rc { return pax_pdo_buffer_pause_multi(kConn, 2, o.in<int16_t>(2), o.out<int16_t>(2)); }},
    {"pax_pdo_buffer_stop_multi", [](Outs& o) -> Rc { return pax_pdo_buffer_stop_multi(kConn, 2, o.in<int16_t>(2), o.out<int16_t>(2)); }},
    // Master parameters and bus timing; the settings getters show all ones after a failed read.
    {"zels_get_master_para", [](Outs& o) -> Rc { return zels_get_master_para(kConn, 0, o.out<int16_t>(), o.out<uint64_t>(), o.out<int16_t>()); }},
    {"zels_get_manager_para", [](Outs& o) -> Rc { return zels_get_manager_para(kConn, 0, o.out<uint64_t>(), o.out<int16_t>()); }, kWritesOnFailure},
    {"zels_get_cycletime", [](Outs& o) -> Rc { return zels_get_cycletime(kConn, 0, o.out<uint32_t>()); }},
    {"zels_get_cmdcycletime", [](Outs& o) -> Rc { return zels_get_cmdcycletime(kConn, 0, o.out<uint32_t>()); }},
    {"zels_get_consume_time_fieldbus", [](Outs& o) -> Rc { return zels_get_consume_time_fieldbus(kConn, 0, o.out<uint64_t>(), o.out<uint64_t>(), o.out<uint64_t>()); }},
    {"zels_get_perline_time", [](Outs& o) -> Rc { return zels_get_perline_time(kConn, 0, o.out<uint64_t>(), o.out<uint64_t>(), o.out<uint64_t>()); }},
    {"zels_get_controller_workmode", [](Outs& o) -> Rc { return zels_get_controller_workmode(kConn, o.out<uint16_t>()); }},
    {"zels_stop_etc", [](Outs& o) -> Rc { return zels_stop_etc(kConn, o.out<uint16_t>()); }},
    {"zels_get_slave_output_retain", [](Outs& o) -> Rc { return zels_get_slave_output_retain(kConn, o.out<uint16_t>()); }, kWritesOnFailure},
    {"zels_get_dcm_mode", [](Outs& o) -> Rc { return zels_get_dcm_mode(kConn, o.out<uint16_t>()); }, kWritesOnFailure},
    {"zels_get_data_offset_time", [](Outs& o) -> Rc { return zels_get_data_offset_time(kConn, o.out<uint32_t>()); }, kWritesOnFailure},
    {"zels_get_error_checktimes", [](Outs& o) -> Rc { return zels_get_error_checktimes(kConn, 0, o.out<uint64_t>()); }, kWritesOnFailure},
    // Nodes and monitoring lists, EtherCAT slave state and registers.
    {"zels_get_slave_nodes", [](Outs& o) -> Rc { return zels_get_slave_nodes(kConn, 0, 0, o.out<int16_t>(16), o.out<uint16_t>()); }},
    {"zels_get_total_slaves", [](Outs& o) -> Rc { return zels_get_total_slaves(kConn, 0, o.out<uint16_t>()); }},
    {"zels_get_LostHeartbeat_Nodes", [](Outs& o) -> Rc { return zels_get_LostHeartbeat_Nodes(kConn, 0, o.out<int16_t>(256), o.out<uint16_t>()); }},
    {"zels_get_EmergeneyMessege_Nodes", [](Outs& o) -> Rc { return zels_get_EmergeneyMessege_Nodes(kConn, 0, o.out<uint64_t>(64), o.out<int16_t>()); }},
    {"zels_get_slave_state", [](Outs& o) -> Rc { return zels_get_slave_state(kConn, 0, o.out<uint16_t>()); }},
    {"zels_ecat_read_slave_register", [](Outs& o) -> Rc { return zels_ecat_read_slave_register(kConn, 0, 0, 1000, o.out<uint8_t>(1000)); }},
    // Axes on the bus: one axis, or all 8 of the card record (255).
    {"zels_get_axis_type", [](Outs& o) -> Rc { return zels_get_axis_type(kConn, o.axis(), o.out<uint16_t>(8)); }},
    {"zels_get_axis_state_machine", [](Outs& o) -> Rc { return zels_get_axis_state_machine(kConn, o.axis(), o.out<uint16_t>(8)); }},
    {"zels_get_axis_node_address", [](Outs& o) -> Rc { return zels_get_axis_node_address(kConn, o.axis(), o.out<int16_t>(8), o.out<int16_t>(8)); }},
    {"zels_get_home_profile", [](Outs& o) -> Rc { return zels_get_home_profile(kConn, 0, o.out<uint16_t>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>(), o.out<double>()); }},
    {"zels_home_move", [](Outs&) -> Rc { return zels_home_move(kConn, 0); }},
    {"zels_get_axis_io_out", [](Outs&) -> Rc { return zels_get_axis_io_out(kConn, 0); }, kValue},
    {"zels_get_axis_io_in", [](Outs&) -> Rc { return zels_get_axis_io_in(kConn, 0); }, kValue},
    // Remote IO nodes.
    {"zels_read_outbit", [](Outs& o) -> Rc { return zels_read_outbit(kConn, 0, 1, 0, o.out<int16_t>()); }},
    {"zels_read_inbit", [](Outs& o) -> Rc { return zels_read_inbit(kConn, 0, 1, 0, o.out<int16_t>()); }},
    {"zels_read_outport", [](Outs& o) -> Rc { return zels_read_outport(kConn, 0, 1, 0, o.out<uint64_t>()); }},
    {"zels_read_inport", [](Outs& o) -> Rc { return zels_read_inport(kConn, 0, 1, 0, o.out<uint64_t>()); }},
    {"zels_get_da_output", [](Outs& o) -> Rc { return zels_get_da_output(kConn, 0, 1, 0, o.out<uint64_t>()); }},
    {"zels_get_ad_input", [](Outs& o) -> Rc { return zels_get_ad_input(kConn, 0, 1, 0, o.out<uint64_t>()); }},
    // RTEX slaves, drive parameters and logs; the bus scan (selector 2) and another selector.
    {"zels_start_connect", [](Outs& o) -> Rc { return zels_start_connect(kConn, 2, o.out<uint8_t>(2032), o.out<uint16_t>()); }},
    {"zels_start_connect1", [](Outs& o) -> Rc { return zels_start_connect(kConn, 1, o.out<uint8_t>(2032), o.out<uint16_t>()); }},
    {"zels_get_vendor_info", [](Outs& o) -> Rc { return zels_get_vendor_info(kConn, 0, o.out<char>(1000), o.out<int16_t>()); }},
    {"zels_get_slave_type_info", [](Outs& o) -> Rc { return zels_get_slave_type_info(kConn, 0, o.out<char>(1000), o.out<int16_t>()); }},
    {"zels_get_slave_name_info", [](Outs& o) -> Rc { return zels_get_slave_name_info(kConn, 0, o.out<char>(1000), o.out<int16_t>()); }},
    {"zels_get_slave_version_info", [](Outs& o) -> Rc { return zels_get_slave_version_info(kConn, 0, o.out<char>(1000), o.out<int16_t>()); }},
    {"zels_read_parameter", [](Outs& o) -> Rc { return zels_read_parameter(kConn, 0, 0, 0, o.out<int64_t>()); }},
    {"zels_read_parameter_attributes", [](Outs& o) -> Rc { return zels_read_parameter_attributes(kConn, 0, 0, 0, o.out<int64_t>()); }},
    {"zels_get_log", [](Outs& o) -> Rc { return zels_get_log(kConn, 0, 0, o.out<uint8_t>(32)); }},
    {"zels_get_log_state", [](Outs& o) -> Rc { return zels_get_log_state(kConn, 0, o.out<uint32_t>()); }},
    // PDO extras: 2 x DataLength bytes.
    {"zels_read_rxpdo_extra", [](Outs& o) -> Rc { return zels_read_rxpdo_extra(kConn, 0, 0, 100, o.out<uint8_t>(200)); }},
    {"zels_read_txpdo_extra", [](Outs& o) -> Rc { return zels_read_txpdo_extra(kConn, 0, 0, 100, o.out<uint8_t>(200)); }},
    // ENI and mapping files: the scan, the ENI download, the bit-offset and count queries.
    {"zels_get_pdo_bitoffset", [](Outs& o) -> Rc { return zels_get_pdo_bitoffset(kConn, 2, 1001, 0x6041, 0, 0, o.out<int32_t>()); }},
    {"zels_generate_eni_config_file", [](Outs&) -> Rc { return zels_generate_eni_config_file(kConn, PAX_BUS_CATALOGUE, PAX_BUS_OUT("eni_out.xml")); }},
    {"zels_generate_ecat_config_file", [](Outs&) -> Rc { return zels_generate_ecat_config_file(kConn, PAX_BUS_CATALOGUE, PAX_BUS_ENI, PAX_BUS_OUT("map.ini")); }},
    {"zels_generate_ecat_config_file0", [](Outs&) -> Rc { return zels_generate_ecat_config_file(kConn, PAX_BUS_CATALOGUE, nullptr, PAX_BUS_OUT("map.ini")); }},
    // Parameter files: uploads read every axis and coordinate system into a file, downloads
    // run every setter of the sound file.
    {"pax_upload_parafile", [](Outs&) -> Rc { return pax_upload_parafile(kConn, PAX_BUS_OUT("up.ini")); }},
    {"pax_upload_parafile_ex", [](Outs&) -> Rc { return pax_upload_parafile_ex(kConn, PAX_BUS_OUT("up.ini")); }},
    {"WriteParaToFileFromCard", [](Outs&) -> Rc { return WriteParaToFileFromCard(kConn, 0, PAX_BUS_OUT("axis.ini")); }},
    {"WriteLinerParaToFileFromCard", [](Outs&) -> Rc { return WriteLinerParaToFileFromCard(kConn, 0, PAX_BUS_OUT("liner.ini")); }},
    {"pax_download_parafile", [](Outs&) -> Rc { return pax_download_parafile(kConn, PAX_BUS_PARAFILE); }},
    {"pax_download_parafile_ex", [](Outs&) -> Rc { return pax_download_parafile_ex(kConn, PAX_BUS_PARAFILE); }},
    {"RVPAXReadParaFromFileToCard", [](Outs&) -> Rc { return RVPAXReadParaFromFileToCard(kConn, 0, PAX_BUS_PARAFILE); }},
    {"ReadLinerParaFromFileToCard", [](Outs&) -> Rc { return ReadLinerParaFromFileToCard(kConn, 0, PAX_BUS_PARAFILE); }},

#undef PAX_BUS_OUT
#undef PAX_BUS_ENI
#undef PAX_BUS_CATALOGUE
#undef PAX_BUS_PARAFILE
#undef PAX_BUS_LINER
#undef PAX_BUS_AXIS
#undef PAX_BUS_FILE
