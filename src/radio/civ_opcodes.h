// The IC-7300's CI-V command and sub-command bytes this program uses, named as
// the radio's command table names them: one namespace per command family. The
// codec's queries, the frames it writes and its reply tables read them here.
#pragma once

#include <cstdint>

namespace kestrane::radio::op {

// Commands.
inline constexpr std::uint8_t kTransceiveFrequency = 0x00; // sent by the radio on its own change
inline constexpr std::uint8_t kTransceiveMode = 0x01;
inline constexpr std::uint8_t kReadFrequency = 0x03;
inline constexpr std::uint8_t kReadMode = 0x04;
inline constexpr std::uint8_t kSetFrequency = 0x05;
inline constexpr std::uint8_t kSetMode = 0x06;
inline constexpr std::uint8_t kVfo = 0x07;
inline constexpr std::uint8_t kSplit = 0x0F;
inline constexpr std::uint8_t kAttenuator = 0x11;
inline constexpr std::uint8_t kLevel = 0x14;
inline constexpr std::uint8_t kMeter = 0x15;
inline constexpr std::uint8_t kFunction = 0x16;
inline constexpr std::uint8_t kPower = 0x18;
inline constexpr std::uint8_t kExtended = 0x1A;
inline constexpr std::uint8_t kTransmit = 0x1C;
inline constexpr std::uint8_t kVfoFrequency = 0x25;
inline constexpr std::uint8_t kVfoMode = 0x26;
inline constexpr std::uint8_t kScope = 0x27;

// The value of every off/on switch.
inline constexpr std::uint8_t kOff = 0x00;
inline constexpr std::uint8_t kOn = 0x01;

namespace vfo { // 07
inline constexpr std::uint8_t kA = 0x00;
inline constexpr std::uint8_t kB = 0x01;
inline constexpr std::uint8_t kEqualize = 0xA0; // A=B
inline constexpr std::uint8_t kExchange = 0xB0; // A/B
} // namespace vfo

namespace attenuator { // 11: its value
inline constexpr std::uint8_t kOff = 0x00;
inline constexpr std::uint8_t k20dB = 0x20;
} // namespace attenuator

namespace meter { // 15
inline constexpr std::uint8_t kS = 0x02;
inline constexpr std::uint8_t kPo = 0x11;
inline constexpr std::uint8_t kSwr = 0x12;
inline constexpr std::uint8_t kAlc = 0x13;
inline constexpr std::uint8_t kComp = 0x14;
} // namespace meter

namespace function { // 16
inline constexpr std::uint8_t kPreamp = 0x02;
inline constexpr std::uint8_t kAgc = 0x12;
inline constexpr std::uint8_t kNoiseBlanker = 0x22;
inline constexpr std::uint8_t kNoiseReduction = 0x40;
} // namespace function

namespace extended {                        // 1A
inline constexpr std::uint8_t kMenu = 0x05; // followed by the item's two bytes
inline constexpr std::uint8_t kDataMode = 0x06;
} // namespace extended

namespace transmit { // 1C
inline constexpr std::uint8_t kPtt = 0x00;
inline constexpr std::uint8_t kTuner = 0x01;
} // namespace transmit

namespace vfo_target { // 25 and 26
inline constexpr std::uint8_t kSelected = 0x00;
inline constexpr std::uint8_t kUnselected = 0x01;
} // namespace vfo_target

namespace scope { // 27
inline constexpr std::uint8_t kWaveform = 0x00;
inline constexpr std::uint8_t kOnOff = 0x10;
inline constexpr std::uint8_t kOutput = 0x11;
inline constexpr std::uint8_t kCentreFixed = 0x14;
inline constexpr std::uint8_t kSpan = 0x15;
inline constexpr std::uint8_t kMain = 0x00;   // the first data byte: main or sub scope
inline constexpr std::uint8_t kCentre = 0x00; // 27 14's value
} // namespace scope

} // namespace kestrane::radio::op
