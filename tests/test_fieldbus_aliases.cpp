// Every second name of the fieldbus calls against the call it names: with the same
// arguments (distinct per position, so a swapped or dropped argument shows) both must send
// the same requests, leave the same outputs and return the same result, for a reply that
// succeeds and for one the controller refuses.
#include <type_traits>
#include <utility>

#include "test_fieldbus_fixture.h"

namespace paxtest {
namespace {

constexpr size_t kSlots = 8;
constexpr size_t kSlot = 2048;

// What pointer arguments point at: one slot per argument position, filled with small 16-bit
// numbers that differ from slot to slot (valid axes, lists without duplicates, finite doubles).
struct Arena {
  Arena() {
    for (size_t s = 0; s < kSlots; ++s) {
      for (size_t i = 0; i < kSlot / 2; ++i) {
        const auto v = static_cast<uint16_t>((i + s) % 4);
        std::memcpy(&bytes[s][2 * i], &v, sizeof v);
      }
    }
  }
  Bytes image() const { return Bytes(&bytes[0][0], &bytes[0][0] + sizeof bytes); }
  alignas(8) uint8_t bytes[kSlots][kSlot];
};

// The argument at position k: the connection first, then k itself (1, 2, 3, ...), k + 0.25
// for doubles, and slot k for pointers.
template <class T>
T argument(size_t k, uint16_t c, Arena& a) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(a.bytes[k]);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(static_cast<double>(k) + 0.25);
  } else {
    return static_cast<T>(k == 0 ? c : k);
  }
}

template <class R, class... P, size_t... K>
R invoke(R (*f)(P...), uint16_t c, Arena& a, std::index_sequence<K...>) {
  return f(argument<P>(K, c, a)...);
}

struct AliasRow {
  const char* name;
  std::function<int(uint16_t, Arena&)> alias;
  std::function<int(uint16_t, Arena&)> target;
};

// One row; the alias and its target must have the same type.
template <class R, class... P>
AliasRow row(const char* name, R (*alias)(P...), R (*target)(P...)) {
  const auto call = [](R (*f)(P...)) {
    return [f](uint16_t c, Arena& a) { return static_cast<int>(invoke(f, c, a, std::index_sequence_for<P...>{})); };
  };
  return {name, call(alias), call(target)};
}

class FieldbusAliases : public FieldbusTest {
 protected:
  struct Seen {
    int rc;
    Bytes outputs;
    std::vector<Bytes> sent;
  };
  Seen seen(const std::function<int(uint16_t, Arena&)>& f) {
    clear();
    Arena a;
    const int rc = f(kConn, a);
    return {rc, a.image(), packets()};
  }
};

TEST_F(FieldbusAliases, EveryAliasForwardsItsArgumentsAndResult) {
  const AliasRow rows[] = {
      row("rvzel_set_manager_od", rvzel_set_manager_od, zels_set_manager_od),
      row("rvzel_get_manager_od", rvzel_get_manager_od, zels_get_manager_od),
      row("rvzel_set_node_od", rvzel_set_node_od, zels_set_node_od),
      row("rvzel_get_node_od", rvzel_get_node_od, zels_get_node_od),
      row("rvzel_set_axis_enable", rvzel_set_axis_enable, zels_set_axis_enable),
      row("rvzel_set_axis_disable", rvzel_set_axis_disable, zels_set_axis_disable),
      row("rvzel_set_alarm_clear", rvzel_set_alarm_clear, zels_set_alarm_clear),
      row("rvzel_reset_to_factory", rvzel_reset_to_factory, zels_reset_to_factory),
      row("rvzel_write_to_pci", rvzel_write_to_pci, zels_write_to_pci),
      row("rvzel_get_errcode", rvzel_get_errcode, zels_get_errcode),
      row("rvzel_get_card_errcode", rvzel_get_card_errcode, zels_get_card_errcode),
      row("rvzel_get_axis_errcode", rvzel_get_axis_errcode, zels_get_axis_errcode),
      row("rvzel_clear_errcode", rvzel_clear_errcode, zels_clear_errcode),
      row("rvzel_clear_card_errcode", rvzel_clear_card_errcode, zels_clear_card_errcode),
      row("rvzel_clear_axis_errcode", rvzel_clear_axis_errcode, zels_clear_axis_errcode),
      row("rvzel_enable_axis", rvzel_enable_axis, zels_enable_axis),
      row("rvzel_set_axis_contrlword", rvzel_set_axis_contrlword, zels_set_axis_contrlword),
      row("rvzel_get_axis_contrlword", rvzel_get_axis_contrlword, zels_get_axis_contrlword),
      row("rvzel_set_axis_contrlmode", rvzel_set_axis_contrlmode, zels_set_axis_contrlmode),
      row("rvzel_get_axis_contrlmode", rvzel_get_axis_contrlmode, zels_get_axis_contrlmode),
      row("rvzel_get_axis_statusword", rvzel_get_axis_statusword, zels_get_axis_statusword),
      row("rvzel_set_manager_para", rvzel_set_manager_para, zels_set_manager_para),
      row("rvzel_get_manager_para", rvzel_get_manager_para, zels_get_manager_para),
      row("rvzel_get_LostHeartbeat_Nodes", rvzel_get_LostHeartbeat_Nodes, zels_get_LostHeartbeat_Nodes),
      row("rvzel_get_EmergeneyMessege_Nodes", rvzel_get_EmergeneyMessege_Nodes, zels_get_EmergeneyMessege_Nodes),
      row("rvzel_SendNmtCommand", rvzel_SendNmtCommand, zels_SendNmtCommand),
      row("rvzel_syn_move_unit", rvzel_syn_move_unit, zels_syn_move_unit),
      row("rvzel_axis_io_status", rvzel_axis_io_status, zels_axis_io_status),
      row("rvzel_set_master_para", rvzel_set_master_para, zels_set_master_para),
      row("rvzel_get_master_para", rvzel_get_master_para, zels_get_master_para),
      row("rvzel_set_da_output", rvzel_set_da_output, zels_set_da_output),
      row("rvzel_get_da_output", rvzel_get_da_output, zels_get_da_output),
      row("rvzel_get_ad_input", rvzel_get_ad_input, zels_get_ad_input),
      row("rvzel_get_slave_nodes", rvzel_get_slave_nodes, zels_get_slave_nodes),
      row("rvzel_get_consume_time_fieldbus", rvzel_get_consume_time_fieldbus, zels_get_consume_time_fieldbus),
      row("rvzel_write_outbit", rvzel_write_outbit, zels_write_outbit),
      row("rvzel_read_outbit", rvzel_read_outbit, zels_read_outbit),
      row("rvzel_read_inbit", rvzel_read_inbit, zels_read_inbit),
      row("rvzel_write_outport", rvzel_write_outport, zels_write_outport),
      row("rvzel_read_outport", rvzel_read_outport, zels_read_outport),
      row("rvzel_read_inport", rvzel_read_inport, zels_read_inport),
      row("zels_write_outbit_extern", zels_write_outbit_extern, zels_write_outbit),
      row("zels_read_outbit_extern", zels_read_outbit_extern, zels_read_outbit),
      row("zels_read_inbit_extern", zels_read_inbit_extern, zels_read_inbit),
      row("zels_write_outport_extern", zels_write_outport_extern, zels_write_outport),
      row("zels_read_outport_extern", zels_read_outport_extern, zels_read_outport),
      row("zels_read_inport_extern", zels_read_inport_extern, zels_read_inport),
      row("zels_get_current_fieldbus_errorcode", zels_get_current_fieldbus_errorcode,
          zels_get_current_fieldbus_state_info),
  };
  // A reply most readers take (a count of 2, then data), then a refusal.
  const Bytes payload = cat(le(uint32_t{2}), run(40));
  size_t sending = 0;
  for (const int result : {0, kRefused}) {
    fake.on_default([&](const Request& r) { return reply(r, result, result == 0 ? payload : Bytes{}); });
    for (const AliasRow& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " result " + std::to_string(result));
      const Seen want = seen(r.target);
      const Seen got = seen(r.alias);
      EXPECT_EQ(got.rc, want.rc);
      EXPECT_EQ(got.sent, want.sent);
      EXPECT_EQ(got.outputs, want.outputs);
      if (!want.sent.empty()) ++sending;
    }
  }
  // Nearly every row must have reached the controller, or the comparison proves little.
  EXPECT_GE(sending, 2 * (std::size(rows) - 1));
}

}  // namespace
}  // namespace paxtest
