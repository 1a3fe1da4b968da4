// Settings registry, internal side: every setting identifier and index form as a named
// constant, and the code-returning reads and checked scaled writes the API calls build on.
#ifndef PAX_COMMAND_SETTINGS_H
#define PAX_COMMAND_SETTINGS_H

#include <cstdint>

#include "pax/pax_settings.h"

namespace pax {

// Setting identifiers; the numbers are the controller's. Names that have a named wrapper
// (RVPAX_MSetting_Set<Name>) keep that wrapper's spelling.
namespace setting {
inline constexpr uint16_t kIfSoftLimitionFromEncoder = 1;
inline constexpr uint16_t kCompensation = 2;  // backlash, f32 for the API calls
inline constexpr uint16_t kAcceleration = 3;
inline constexpr uint16_t kDeceleration = 4;
inline constexpr uint16_t kMotionAxisSpeed = 5;
inline constexpr uint16_t kZeroSpeedMode = 6;
inline constexpr uint16_t kZeroSpeed = 7;
inline constexpr uint16_t kSCurveSet = 8;
inline constexpr uint16_t kIfSoftLimition = 9;
inline constexpr uint16_t kMotionSoftLimitionPlus = 10;
inline constexpr uint16_t kMotionSoftLimitionDec = 11;
inline constexpr uint16_t kZeroDir = 12;
inline constexpr uint16_t kZeroMode = 13;
inline constexpr uint16_t kPulseOutSet = 14;
inline constexpr uint16_t kEncoderSet = 15;
inline constexpr uint16_t kIfDecStopWhenSoftLimit = 16;
inline constexpr uint16_t kIfDecStopWhenEl = 17;
inline constexpr uint16_t kLinerSpeedRatio = 18;
inline constexpr uint16_t kLinerSpeedVariable = 19;
inline constexpr uint16_t kLinerSpeed = 20;
inline constexpr uint16_t kLinerAcceleration = 21;
inline constexpr uint16_t kLinerDeceleration = 22;
inline constexpr uint16_t kIfLinerScurve = 23;
inline constexpr uint16_t kLinerSCurveSet = 24;
inline constexpr uint16_t kIfHOMEHighValid = 26;
inline constexpr uint16_t kIfINPHighValid = 27;
inline constexpr uint16_t kIfINPValid = 28;
inline constexpr uint16_t kIfSDHighValid = 29;
inline constexpr uint16_t kIfSDValid = 30;
inline constexpr uint16_t kIfAlarmHighValid = 31;
inline constexpr uint16_t kIfAlarmValid = 32;
inline constexpr uint16_t kIfERCHighValid = 33;
inline constexpr uint16_t kIfERCValid = 34;
inline constexpr uint16_t kERCValidTimeus = 35;
inline constexpr uint16_t kERCOffTimeus = 36;
inline constexpr uint16_t kIfELHighValid = 37;
inline constexpr uint16_t kIfEMGHighValid = 38;
inline constexpr uint16_t kIfELValid = 39;
inline constexpr uint16_t kIfMELValid = 40;
inline constexpr uint16_t kHandWheelSet = 41;
inline constexpr uint16_t kGeneralInputFilterSet = 42;
inline constexpr uint16_t kIfEMGValid = 43;
inline constexpr uint16_t kSecialInFilterSet = 44;
inline constexpr uint16_t kStartSpeed = 45;
inline constexpr uint16_t kHomeEzTimes = 47;
inline constexpr uint16_t kCounterReverse = 48;  // 0x80 + axis: the extra encoder
inline constexpr uint16_t kIfEzValid = 49;
inline constexpr uint16_t kIfEzHighValid = 50;
inline constexpr uint16_t kIfLatchHighValid = 51;
inline constexpr uint16_t kLatchSel = 52;
inline constexpr uint16_t kIfOutSpeakHighValid = 53;
inline constexpr uint16_t kIfLatchAll = 54;
inline constexpr uint16_t kIfMELHighValid = 56;
inline constexpr uint16_t kIfDecStopWhenMEl = 57;
inline constexpr uint16_t kEndSpeed = 62;
inline constexpr uint16_t kSmoothTime = 63;
inline constexpr uint16_t kManagerParaValue = 65;  // u32
inline constexpr uint16_t kManagerParaByte = 66;   // u8
inline constexpr uint16_t kAxisControlWord = 67;
inline constexpr uint16_t kAxisControlMode = 68;
inline constexpr uint16_t kTotalIn = 70;
inline constexpr uint16_t kTotalOut = 71;
inline constexpr uint16_t kHcmpPointLogic = 73;
inline constexpr uint16_t kLatchSource = 74;
inline constexpr uint16_t kHcmpPointPos = 75;  // i32 carrying an f32
inline constexpr uint16_t kHcmpSource = 76;
inline constexpr uint16_t kHcmpLogic = 77;
inline constexpr uint16_t kHcmpMode = 78;
inline constexpr uint16_t kRdySecond = 79;  // second value of pax_set_rdy_mode
inline constexpr uint16_t kRdyFirst = 80;   // first value of pax_set_rdy_mode
inline constexpr uint16_t kHcmpPulseTime = 82;
inline constexpr uint16_t kIoDstpLogic = 83;
inline constexpr uint16_t kIoDstpEnable = 84;
inline constexpr uint16_t kIoCountMode = 85;
inline constexpr uint16_t kIoCountFilter = 86;
inline constexpr uint16_t kLtcOutValid = 87;
inline constexpr uint16_t kLtcOutIoNum = 88;
inline constexpr uint16_t kDecStopTime = 89;
inline constexpr uint16_t kHcmpAxis = 90;
inline constexpr uint16_t kIfHomeLatchValid = 92;
inline constexpr uint16_t kIfHOMELatchHighValid = 93;
inline constexpr uint16_t kIfHOMELatchSource = 94;
inline constexpr uint16_t kLatchStopTime = 95;
inline constexpr uint16_t kLookaheadAcc = 96;
inline constexpr uint16_t kHandwheelEmgLogic = 97;
inline constexpr uint16_t kPulseEquPara = 106;
inline constexpr uint16_t kPlanMode = 112;
inline constexpr uint16_t kHcmpLinerCount = 114;
inline constexpr uint16_t kHcmpLinerIncrement = 115;  // i32 carrying an f32
inline constexpr uint16_t kLookaheadEnable = 119;
inline constexpr uint16_t kLookaheadSegments = 120;
inline constexpr uint16_t kLookaheadPathError = 121;
inline constexpr uint16_t kEzCount = 122;
inline constexpr uint16_t kBlendEnable = 124;
inline constexpr uint16_t kSpeedOverride = 125;
inline constexpr uint16_t kPauseOutputEnable = 129;
inline constexpr uint16_t kPauseOutputMask = 130;
inline constexpr uint16_t kPauseOutputState = 131;
inline constexpr uint16_t kPwmEnable = 133;
inline constexpr uint16_t kDecStopDist = 134;
inline constexpr uint16_t kArcLimitEnable = 137;
inline constexpr uint16_t kDecStopDistUnit = 155;
inline constexpr uint16_t kWatchdogEventMask = 174;
inline constexpr uint16_t kWatchdogReset = 175;
inline constexpr uint16_t kStopIoCheck = 176;
inline constexpr uint16_t kEzLatchEnable = 200;
inline constexpr uint16_t kEzLatchLogic = 201;
inline constexpr uint16_t kEzLatchSource = 202;
inline constexpr uint16_t kHomingLatchSource = 217;
inline constexpr uint16_t kIfCMPValid_2D = 218;
inline constexpr uint16_t kLeadscrewCompEnable = 234;
inline constexpr uint16_t kChangePosSpeedEnable = 242;
inline constexpr uint16_t kPulseEncoderCountError = 270;
inline constexpr uint16_t kPulseFractionalNumber = 280;
inline constexpr uint16_t kVectorDecStopTime = 302;
inline constexpr uint16_t kHcmp2dForceOutput = 305;
inline constexpr uint16_t kFollowLineEnable = 306;
inline constexpr uint16_t kInterpCompValue = 307;
inline constexpr uint16_t kInterpCompTime = 308;
inline constexpr uint16_t kStartDistanceFlag = 309;
inline constexpr uint16_t kArcZoneLimitAxisStatus = 312;
inline constexpr uint16_t kArcZoneLimitEnable = 313;
inline constexpr uint16_t kInvoluteMode = 314;
inline constexpr uint16_t kToolLengthCompEnable = 315;
inline constexpr uint16_t kGapCmpEnable = 316;
inline constexpr uint16_t kNormalDirectionEnable = 317;
inline constexpr uint16_t kAxisConflictEnable = 401;
inline constexpr uint16_t kVectorProfileLimitByAxis = 450;
inline constexpr uint16_t kSineOscillateMode = 460;
inline constexpr uint16_t kPositionRangeLimit = 470;
inline constexpr uint16_t kSlaveOutputRetain = 500;
inline constexpr uint16_t kDcmMode = 511;
inline constexpr uint16_t kDataOffsetTime = 512;
inline constexpr uint16_t kFpgaU16 = 1000;  // index = register address
inline constexpr uint16_t kFpgaU32 = 1001;  // index = register address
inline constexpr uint16_t kErrorCheckTimes = 5000;
inline constexpr uint16_t kGcodeStepState = 10027;

// Index forms of the axis-related settings (low byte = motion target).
inline constexpr uint16_t kIndexCrd = 0x80;       // + coordinate system; extra encoder for 15, 48
inline constexpr uint16_t kIndexAccForm = 0x40;   // + axis: settings 3, 4 hold an acceleration (u64)
inline constexpr uint16_t kIndexCrdAccForm = 0xC0;  // + coordinate system, acceleration form
inline constexpr uint16_t kIndexSinAcc = 0x70;    // + axis: sine-profile acceleration (setting 3, u64)
inline constexpr uint16_t kIndexAllAxes = 255;    // all axes; second IO total for 70, 71
inline constexpr uint16_t kIndexController = 0;
}  // namespace setting

// Reads that report the real result of the exchange. On failure the output receives the
// all-ones value the value-returning getter would have given (0xFF, 0xFFFF, 0xFFFFFFFF,
// -1, and 4294967295 for the 64-bit read), so API getters keep delivering it while
// returning the true code. A reply with fewer than 4 value bytes is 503; the 64-bit read
// zero-extends a reply of 4 to 7 value bytes. The float read leaves out untouched on failure.
int get_setting_u8(uint16_t connect_no, uint16_t id, uint16_t index, uint8_t& out);
int get_setting_u16(uint16_t connect_no, uint16_t id, uint16_t index, uint16_t& out);
int get_setting_u32(uint16_t connect_no, uint16_t id, uint16_t index, uint32_t& out);
int get_setting_i32(uint16_t connect_no, uint16_t id, uint16_t index, int32_t& out);
int get_setting_u64(uint16_t connect_no, uint16_t id, uint16_t index, uint64_t& out);
int get_setting_f32(uint16_t connect_no, uint16_t id, uint16_t index, float& out);

// Writes value x scale through the checked conversion (to_u32 / to_i32 / to_i64): NaN,
// infinity or a product outside the field's type gives 2 and nothing is sent. The i64 form
// travels as the 64-bit write carrying the i64 pattern.
int set_setting_scaled_u32(uint16_t connect_no, uint16_t id, uint16_t index, double value, double scale);
int set_setting_scaled_i32(uint16_t connect_no, uint16_t id, uint16_t index, double value, double scale);
int set_setting_scaled_i64(uint16_t connect_no, uint16_t id, uint16_t index, double value, double scale);

}  // namespace pax

#endif
