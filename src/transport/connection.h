// Connection object: one framing master tied to one TCP or serial link, with its receive and
// heartbeat threads, the request lock and the wait and gap timers; the table of 255 of them.
#ifndef PAX_TRANSPORT_CONNECTION_H
#define PAX_TRANSPORT_CONNECTION_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "transport/framing.h"
#include "transport/link.h"

inline constexpr uint32_t kConnectMagic = 0xF1F2F3F4;
inline constexpr int kConnectCount = 255;
inline constexpr uint32_t kDefaultTimeOutms = 5000;
inline constexpr size_t kNameMax = 1024;
inline constexpr uint16_t kDefaultPort = 502;
inline constexpr int kLinkSerial = 1;
inline constexpr int kLinkTcp = 2;
inline constexpr size_t kUnsolicitedHeld = 4096;  // bytes of unsolicited packets awaiting their hook

// Who feeds the master's receive machine right now (the reader token).
enum : uint8_t { kReaderNobody = 0, kReaderThread = 1, kReaderCaller = 2 };

// Every lock of a slot is created with the table and lives as long as the library, so a
// thread still inside one when the connection closes can always leave it. Lock order:
// m_hReapLock, then m_hSemaphore, then m_hStateLock; the timer, heart and unsolicited mutexes
// are leaves.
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
  std::mutex m_hSemaphore;     // request lock: held for the whole of one exchange
  std::atomic<int> m_iSocket{-1};    // -1 = no socket (0 is a valid descriptor)
  std::atomic<int> m_iSerialFd{-1};  // -1 = no port
  // The link: its table entry (set before the object is marked open) and the state it works on.
  std::atomic<const pax::LinkOps*> m_pLink{nullptr};
  pax::LinkState m_Link;
  // Whoever waits reads: the caller holding the request lock reads its own reply; the receive
  // thread reads only while no exchange waits. The token keeps one feeder of the master.
  std::atomic<uint8_t> m_ucReader{kReaderNobody};
  std::atomic<bool> m_bCallerWantsReader{false};  // a caller waits for the receive thread to hand the token back
  std::atomic<int> m_iWaiting{0};                 // callers inside a wait
  std::atomic<uint32_t> m_uiExchanges{0};         // waits started; the receive thread parks while it moves
  // Wait timer: a binary signal any thread may set free (m_bTimerFree), and the condition
  // signalled when a reply is published by another thread, the token comes back or the wait is
  // ended, so a wait blocks instead of spinning.
  std::mutex m_hTimerMutex;
  std::condition_variable m_hTimerCond;
  std::atomic<bool> m_bTimerFree{true};
  // Unsolicited packets, held until their hook can run with no lock or token held.
  std::mutex m_hUnsolicitedLock;
  uint8_t m_Unsolicited[kUnsolicitedHeld];
  uint32_t m_uiUnsolicitedLen = 0;
  uint32_t m_uiUnsolicitedDropped = 0;  // packets that found the holding buffer full
  bool m_bUnsolicitedDelivering = false;
  std::atomic<bool> m_bUnsolicitedHeld{false};
  std::atomic<uint32_t> m_uiLastRecvTick;
  std::atomic<uint8_t> m_ucAxisCount;
  std::atomic<float> m_fProgress;
  std::atomic<int> m_HeartTaskCount;
  // Interruptible sleeps of the heartbeat and serial reader threads; close wakes them.
  std::mutex m_hHeartMutex;
  std::condition_variable m_hHeartCond;
  std::mutex m_hStateLock;  // open/closed transitions and descriptor shutdown and close
  std::mutex m_hReapLock;   // joining the threads; never taken on a connection's own thread
};

extern strModbusMConnect HovDll_m_pConnect[kConnectCount];

namespace pax {

// The open connection object of connect_no, or nullptr (above 254 or not open).
strModbusMConnect* open_connection(uint16_t connect_no);

// One custom exchange like ModbusMConnect_SendCustom, with its own time-out instead of the
// connection's (for the few commands that take longer).
int send_custom_with_timeout(strModbusMConnect* connect, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms);

// Opens the object over an in-memory link (link type 2, receive and heartbeat threads as for
// TCP); the peer end is driven by the caller. 0, or 6 when a thread cannot start.
int open_memory_connection(strModbusMConnect* connect, MemoryLink* link);

// Millisecond tick of the monotonic clock, wrapping at 2^32 (GetTickCount).
uint32_t tick_ms();

// Intervals the tests shorten: keep-alive after this many ms without transmission,
// partial-frame gap, connect wait, TCP send time-out. Read when a connection opens (the
// gap on every chunk); set them before opening.
struct TransportTiming {
  std::atomic<uint32_t> keepalive_ms{50000};
  std::atomic<uint32_t> gap_ms{999};
  std::atomic<uint32_t> connect_wait_ms{5000};
  std::atomic<uint32_t> send_timeout_ms{5000};
  std::atomic<uint32_t> tick_offset_ms{0};  // added to the tick: lets tests reach its wrap
  std::atomic<uint32_t> quiet_ms{10};        // the receive thread takes the link back after this long without a wait
  std::atomic<uint32_t> wait_slice_ms{20};   // a caller's blocking receive lasts at most this long
};
TransportTiming& transport_timing();

}  // namespace pax

#endif
