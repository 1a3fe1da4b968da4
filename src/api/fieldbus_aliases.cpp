// The second names of the fieldbus calls: each forwards its arguments unchanged to the call
// it names and returns that call's result.
#include "pax/pax_fieldbus.h"

extern "C" {

// The parameter types repeat those of the zels_ call and have to stay in step with it. An integer
// whose width differs would be converted silently on the way through, while a pointer mismatch
// would stop the build. Value is a signed 32-bit number here but an unsigned 64-bit one in
// rvzel_set_node_od, so the two cannot share one pattern.
PAX_API uint16_t rvzel_set_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                      uint16_t ValLength, int32_t Value) {
  // The result is handed back as it is, because the zels_ call already returns the 16-bit code.
  return zels_set_manager_od(connect_no, PortNum, Index, SubIndex, ValLength, Value);
}

PAX_API uint16_t rvzel_get_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                      uint16_t ValLength, uint64_t* Value) {
  return zels_get_manager_od(connect_no, PortNum, Index, SubIndex, ValLength, Value);
}

PAX_API uint16_t rvzel_set_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                   uint16_t SubIndex, uint16_t ValLength, uint64_t Value) {
  return zels_set_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, Value);
}

PAX_API uint16_t rvzel_get_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                   uint16_t SubIndex, uint16_t ValLength, uint64_t* Value) {
  return zels_get_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, Value);
}

PAX_API uint16_t rvzel_set_axis_enable(uint16_t connect_no, uint16_t axis) {
  return zels_set_axis_enable(connect_no, axis);
}

PAX_API uint16_t rvzel_set_axis_disable(uint16_t connect_no, uint16_t axis) {
  return zels_set_axis_disable(connect_no, axis);
}

PAX_API uint16_t rvzel_set_alarm_clear(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return zels_set_alarm_clear(connect_no, PortNum, NodeNum);
}

PAX_API uint16_t rvzel_reset_to_factory(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return zels_reset_to_factory(connect_no, PortNum, NodeNum);
}

PAX_API uint16_t rvzel_write_to_pci(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return zels_write_to_pci(connect_no, PortNum, NodeNum);
}

PAX_API uint16_t rvzel_get_errcode(uint16_t connect_no, uint16_t PortNum, uint64_t* errcode) {
  return zels_get_errcode(connect_no, PortNum, errcode);
}

PAX_API uint16_t rvzel_get_card_errcode(uint16_t connect_no, uint64_t* errcode) {
  return zels_get_card_errcode(connect_no, errcode);
}

PAX_API uint16_t rvzel_get_axis_errcode(uint16_t connect_no, uint16_t axis, uint64_t* errcode) {
  return zels_get_axis_errcode(connect_no, axis, errcode);
}

PAX_API uint16_t rvzel_clear_errcode(uint16_t connect_no, uint16_t PortNum) {
  return zels_clear_errcode(connect_no, PortNum);
}

PAX_API uint16_t rvzel_clear_card_errcode(uint16_t connect_no) { return zels_clear_card_errcode(connect_no); }

PAX_API uint16_t rvzel_clear_axis_errcode(uint16_t connect_no, uint16_t axis) {
  return zels_clear_axis_errcode(connect_no, axis);
}

PAX_API uint16_t rvzel_enable_axis(uint16_t connect_no, const uint8_t* data) {
  return zels_enable_axis(connect_no, data);
}

PAX_API uint16_t rvzel_set_axis_contrlword(uint16_t connect_no, uint16_t axis, int32_t value) {
  return zels_set_axis_contrlword(connect_no, axis, value);
}

PAX_API uint16_t rvzel_get_axis_contrlword(uint16_t connect_no, uint16_t axis, uint64_t* value) {
  return zels_get_axis_contrlword(connect_no, axis, value);
}

PAX_API uint16_t rvzel_set_axis_contrlmode(uint16_t connect_no, uint16_t axis, int32_t mode) {
  return zels_set_axis_contrlmode(connect_no, axis, mode);
}

PAX_API uint16_t rvzel_get_axis_contrlmode(uint16_t connect_no, uint16_t axis, uint64_t* mode) {
  return zels_get_axis_contrlmode(connect_no, axis, mode);
}

PAX_API uint16_t rvzel_get_axis_statusword(uint16_t connect_no, uint16_t axis, uint16_t* statusword) {
  return zels_get_axis_statusword(connect_no, axis, statusword);
}

// Value and ByteValue end up in two separate settings under the same ParaNum. ByteValue has to fit
// one byte; 256 is refused with kErrArg before either setting is written.
PAX_API uint16_t rvzel_set_manager_para(uint16_t connect_no, uint16_t ParaNum, uint32_t Value, uint16_t ByteValue) {
  return zels_set_manager_para(connect_no, ParaNum, Value, ByteValue);
}

PAX_API uint16_t rvzel_get_manager_para(uint16_t connect_no, uint16_t ParaNum, uint64_t* Value, int16_t* ByteValue) {
  return zels_get_manager_para(connect_no, ParaNum, Value, ByteValue);
}

// NodeList must not be null and needs room for up to 256 entries, the capacity the forwarded call
// asks for. PortNum has to fit one byte.
PAX_API uint16_t rvzel_get_LostHeartbeat_Nodes(uint16_t connect_no, uint16_t PortNum, int16_t* NodeList,
                                               uint16_t* count) {
  return zels_get_LostHeartbeat_Nodes(connect_no, PortNum, NodeList, count);
}

// List receives one 64-bit entry for each four reply bytes, at most 64 of them from the 256 bytes
// requested. count is the number of entries, not of bytes.
PAX_API uint16_t rvzel_get_EmergeneyMessege_Nodes(uint16_t connect_no, uint16_t PortNum, uint64_t* List,
                                                  int16_t* count) {
  return zels_get_EmergeneyMessege_Nodes(connect_no, PortNum, List, count);
}

// PortNum, NodeNum and NmtCommand travel as one byte each, so a value above 255 in one of them
// gives kErrArg and nothing is sent.
PAX_API uint16_t rvzel_SendNmtCommand(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t NmtCommand) {
  return zels_SendNmtCommand(connect_no, PortNum, NodeNum, NmtCommand);
}

// The three lists run in parallel and hold AxisNum entries each. More than 33 axes, an axis listed
// twice or an axis the card does not have is refused before a packet goes out.
PAX_API uint16_t rvzel_syn_move_unit(uint16_t connect_no, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* PosList, const uint16_t* ModeList) {
  return zels_syn_move_unit(connect_no, AxisNum, AxisList, PosList, ModeList);
}

// Gives kErrObsolete whatever the arguments are; the forwarded call neither reads them nor
// contacts the controller.
PAX_API uint16_t rvzel_axis_io_status(uint16_t connect_no, uint16_t axis) {
  return zels_axis_io_status(connect_no, axis);
}

// PortNum, para1 and para3 are limited to one byte, while para2 keeps its full 16 bits.
PAX_API uint16_t rvzel_set_master_para(uint16_t connect_no, uint16_t PortNum, uint16_t para1, uint16_t para2,
                                       uint16_t para3) {
  return zels_set_master_para(connect_no, PortNum, para1, para2, para3);
}

// The output types differ in width, but the values come from small reply fields: one byte for
// para1 and para3, two bytes for para2.
PAX_API uint16_t rvzel_get_master_para(uint16_t connect_no, uint16_t PortNum, int16_t* para1, uint64_t* para2,
                                       int16_t* para3) {
  return zels_get_master_para(connect_no, PortNum, para1, para2, para3);
}

// PortNum must be 127 or less and channel 255 or less, otherwise the result is kErrArg. Value is
// passed on as a signed 32-bit field.
PAX_API uint16_t rvzel_set_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                     int32_t Value) {
  return zels_set_da_output(connect_no, PortNum, NodeNum, channel, Value);
}

// Reads back an unsigned 16-bit field widened to 64 bits, so the result lies between 0 and 65535
// even though the setter takes a signed 32-bit Value.
PAX_API uint16_t rvzel_get_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                     uint64_t* Value) {
  return zels_get_da_output(connect_no, PortNum, NodeNum, channel, Value);
}

// As with rvzel_get_da_output the reply field is an unsigned 16-bit number: a raw 0xFFFF arrives
// as 65535, not as -1.
PAX_API uint16_t rvzel_get_ad_input(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    uint64_t* Value) {
  return zels_get_ad_input(connect_no, PortNum, NodeNum, channel, Value);
}

// NodeList needs room for 16 entries, fewer than the 256 of the lost-heartbeat list. PortNum and
// selector each have to fit one byte, since they are packed into one request word.
PAX_API uint16_t rvzel_get_slave_nodes(uint16_t connect_no, uint16_t PortNum, uint16_t selector, int16_t* NodeList,
                                       uint16_t* count) {
  return zels_get_slave_nodes(connect_no, PortNum, selector, NodeList, count);
}

// The three output pointers are required; a null one gives kErrArg. PortNum appears in the trace
// line only and does not select anything in the request.
PAX_API uint16_t rvzel_get_consume_time_fieldbus(uint16_t connect_no, uint16_t PortNum, uint64_t* Average_time,
                                                 uint64_t* Max_time, uint64_t* Cycles) {
  return zels_get_consume_time_fieldbus(connect_no, PortNum, Average_time, Max_time, Cycles);
}

// Just the low 16 bits of IoValue are sent, so 0x10001 has the same effect as 1. The port call
// rvzel_write_outport keeps the full 32 bits.
PAX_API uint16_t rvzel_write_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                    uint32_t IoValue) {
  return zels_write_outbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

// The answer is the low 16 bits of a 32-bit reply value, in contrast to rvzel_read_outport, which
// hands out the full value.
PAX_API uint16_t rvzel_read_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                   int16_t* IoValue) {
  return zels_read_outbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

PAX_API uint16_t rvzel_read_inbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                  int16_t* IoValue) {
  return zels_read_inbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

// IoPort travels in the same request field as IoBit does in rvzel_write_outbit; a flag in the port
// byte tells the controller which of the two is meant. That flag is why PortNum may not exceed
// 127.
PAX_API uint16_t rvzel_write_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                     uint32_t IoValue) {
  return zels_write_outport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

PAX_API uint16_t rvzel_read_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                    uint64_t* IoValue) {
  return zels_read_outport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

PAX_API uint16_t rvzel_read_inport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                   uint64_t* IoValue) {
  return zels_read_inport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

// The _extern names reach the same zels_ calls as the rvzel_ names above, so a change to such a
// call shows under three exported names at once.
PAX_API uint16_t zels_write_outbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                          uint32_t IoValue) {
  return zels_write_outbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

PAX_API uint16_t zels_read_outbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                         int16_t* IoValue) {
  return zels_read_outbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

PAX_API uint16_t zels_read_inbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                        int16_t* IoValue) {
  return zels_read_inbit(connect_no, PortNum, NodeNum, IoBit, IoValue);
}

PAX_API uint16_t zels_write_outport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                           uint32_t IoValue) {
  return zels_write_outport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

PAX_API uint16_t zels_read_outport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                          uint64_t* IoValue) {
  return zels_read_outport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

PAX_API uint16_t zels_read_inport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                         uint64_t* IoValue) {
  return zels_read_inport(connect_no, PortNum, NodeNum, IoPort, IoValue);
}

// The one alias here whose name differs from its target in more than a prefix or suffix: it
// forwards to the state info call. The four outputs keep their order, Axis, ErrorType, SlaveAddr,
// ErrorFieldbusCode; the first three share a pointer type, so the compiler would not notice a swap
// among them.
PAX_API uint16_t zels_get_current_fieldbus_errorcode(uint16_t connect_no, uint16_t Channel, uint16_t* Axis,
                                                     uint16_t* ErrorType, uint16_t* SlaveAddr,
                                                     uint64_t* ErrorFieldbusCode) {
  return zels_get_current_fieldbus_state_info(connect_no, Channel, Axis, ErrorType, SlaveAddr, ErrorFieldbusCode);
}

}  // extern "C"
