// Connection object: one framing master tied to one TCP or serial link, with its receive and
// heartbeat threads, the request lock and the wait and gap timers; the table of 255 of them.
#ifndef PAX_TRANSPORT_MODBUSCONNECT_H
#define PAX_TRANSPORT_MODBUSCONNECT_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "transport/modbus.h"

inline constexpr uint32_t kConnectMagic = 0xF1F2F3F4;
inline constexpr int kConnectCount = 255;
inline constexpr uint32_t kDefaultTimeOutms = 5000;
inline constexpr size_t kNameMax = 1024;

struct strModbusMConnect {
  std::atomic<uint32_t> m_uiMagic;
  std::atomic<uint32_t> m_uiTimeOutms;
  strModbusMaster m_Modbus;
  int comid;
  char m_szComName[kNameMax];
  char m_szIpAddr[kNameMax];
  uint16_t m_usPort;  // TCP port; 502 unless the address text carried one
  int m_iBaudRate, m_iByteSize, m_iParity, m_iStopBits;
  std::thread m_hComTask;
  std::atomic<uint8_t> m_bComTaskRun;
  std::thread m_hEthTask;
  std::atomic<uint8_t> m_bEthTaskRun;
  std::thread m_hHeartTask;
  std::mutex m_hSemaphore;  // request lock, created once for the life of the library
  std::atomic<int> m_iSocket;  // -1 = no socket
  int m_iSerialFd;             // -1 = no port
  // Wait timer: a binary signal any thread may set free, plus a condition variable the
  // receive thread signals after publishing a reply, so waits block instead of spinning.
  std::mutex m_hTimerMutex;
  std::condition_variable m_hTimerCond;
  bool m_bTimerFree;
  std::atomic<uint32_t> m_uiLastRecvTick;
  std::atomic<uint8_t> m_ucAxisCount;
  std::atomic<float> m_fProgress;
  std::atomic<int> m_HeartTaskCount;
  // Wakes the heartbeat thread at close.
  std::mutex m_hHeartMutex;
  std::condition_variable m_hHeartCond;
};

extern strModbusMConnect HovDll_m_pConnect[kConnectCount];

namespace pax {

// The open connection object of connect_no, or nullptr (above 254 or not open).
strModbusMConnect* open_connection(uint16_t connect_no);

// Millisecond tick source; tests may scale intervals down (see ModbusConnect.cpp).
uint32_t tick_ms();

// Intervals the tests shorten: keep-alive after this many ms without transmission,
// partial-frame gap, connect wait. Real values are 50000, 999 and 5000.
struct TransportTiming {
  uint32_t keepalive_ms = 50000;
  uint32_t gap_ms = 999;
  uint32_t connect_wait_ms = 5000;
  uint32_t send_timeout_ms = 5000;
};
TransportTiming& transport_timing();

}  // namespace pax

#endif
