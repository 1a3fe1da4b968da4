// Command codes of the five-axis calls, shared by the library and the virtual controller
// that answers them, so each code is written once.
#ifndef PAX_API_FIVEAXIS_COMMANDS_H
#define PAX_API_FIVEAXIS_COMMANDS_H

#include <cstdint>

namespace pax::fiveaxis {

enum : uint16_t {
  kCmdSetKinematicType = 2100,
  kCmdGetKinematicType = 2101,
  kCmdSetEnable = 2102,
  kCmdGetEnable = 2103,
  kCmdSetVectorA = 2104,
  kCmdGetVectorA = 2105,
  kCmdSetVectorB = 2106,
  kCmdGetVectorB = 2107,
  kCmdSetVectorC = 2108,
  kCmdGetVectorC = 2109,
  kCmdSetJointOffset = 2110,
  kCmdGetJointOffset = 2111,
  kCmdSetJointsDirection = 2112,
  kCmdGetJointsDirection = 2113,
  kCmdSetToolLength = 2114,
  kCmdGetToolLength = 2115,
  kCmdSetPositionType = 2118,
  kCmdGetPositionType = 2119,
  kCmdForward = 2120,
  kCmdInverse = 2121,
  kCmdSetRotateLimits = 2122,
  kCmdGetRotateLimits = 2123,
  kCmdSetWorkpieceMode = 2124,
  kCmdGetWorkpieceMode = 2125,
  kCmdSetWorkpieceOffset = 2126,
  kCmdGetWorkpieceOffset = 2127,
  kCmdForwardEx = 2128,
  kCmdSetToolLengthComp = 592,
  kCmdGetToolLengthComp = 593,
  kCmdSetNormalDirection = 594,
  kCmdGetNormalDirection = 595,
  kCmdSetGapCmp = 596,
  kCmdGetGapCmp = 597,
};

}  // namespace pax::fiveaxis

#endif
