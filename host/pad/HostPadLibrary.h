#pragma once

#include <cstdint>

// The console's pad library as the pad device calls it. Controllers are addressed by port (0 or 1) and slot (0).
// Mode changes, actuator alignment and pressure mode are requests: the call answers whether the request was taken,
// the request then runs for some frames (GetRequestState busy) and ends complete or failed.

// GetState answers.
enum HostPadState : int
{
    HostPadDisconnected = 0,
    HostPadFindingPad = 1,
    HostPadExecuting = 5,
    HostPadStable = 6,
};

// GetRequestState answers.
enum HostPadRequestState : int
{
    HostPadRequestComplete = 0,
    HostPadRequestFailed = 1,
    HostPadRequestBusy = 2,
};

// InfoMode terms.
enum HostPadInfoTerm : int
{
    // The mode id the controller is in: 4 digital, 7 analog (DualShock); 0 without a controller.
    HostPadInfoCurrentId = 1,
    // The extended id of the current mode, 0 when it has none (a controller in digital mode).
    HostPadInfoCurrentExtendedId = 2,
    // The extended id the controller offers (7 for one that can go analog), 0 when none.
    HostPadInfoExtendedId = 3,
};

constexpr int kHostPadIdDigital = 4;
constexpr int kHostPadIdDualShock = 7;
constexpr int kHostPadReportSize = 32;

// Buttons as the report carries them, here active-high (the report's bytes 2 and 3 hold the complement, byte 2 the
// high half).
enum HostPadButton : uint16_t
{
    HostPadL2 = 0x0001,
    HostPadR2 = 0x0002,
    HostPadL1 = 0x0004,
    HostPadR1 = 0x0008,
    HostPadTriangle = 0x0010,
    HostPadCircle = 0x0020,
    HostPadCross = 0x0040,
    HostPadSquare = 0x0080,
    HostPadSelect = 0x0100,
    HostPadL3 = 0x0200,
    HostPadR3 = 0x0400,
    HostPadStart = 0x0800,
    HostPadUp = 0x1000,
    HostPadRight = 0x2000,
    HostPadDown = 0x4000,
    HostPadLeft = 0x8000,
};

// Order of the pressure values in the input and in the report's bytes 8 to 19.
enum HostPadPressure : int
{
    HostPadPressureRight,
    HostPadPressureLeft,
    HostPadPressureUp,
    HostPadPressureDown,
    HostPadPressureTriangle,
    HostPadPressureCircle,
    HostPadPressureCross,
    HostPadPressureSquare,
    HostPadPressureL1,
    HostPadPressureR1,
    HostPadPressureL2,
    HostPadPressureR2,
    HostPadPressureCount,
};

// What a controller shows at one moment. Stick bytes: 0 left/up, 128 centre, 255 right/down.
struct HostPadInput
{
    uint16_t mButtons = 0;
    uint8_t mRightX = 128;
    uint8_t mRightY = 128;
    uint8_t mLeftX = 128;
    uint8_t mLeftY = 128;
    uint8_t mPressure[HostPadPressureCount] = {};
};

// The controller's report for an input: byte 0 status (0), byte 1 the mode id in the high nibble and the number of
// 16-bit data words in the low one, bytes 2-3 the buttons active-low, then in analog mode bytes 4-7 right X, right
// Y, left X, left Y, and in pressure mode bytes 8-19 the pressures. The rest is zero.
void HostPadBuildReport(const HostPadInput& input, int modeId, bool pressureMode, uint8_t report[kHostPadReportSize]);

class HostPadLibrary
{
public:
    virtual ~HostPadLibrary();

    [[nodiscard]] virtual bool Init() = 0;
    virtual void End() = 0;
    // dmaBuffer: 256 bytes aligned to 64, the library's until PortClose.
    virtual bool PortOpen(int port, int slot, void* dmaBuffer) = 0;
    virtual void PortClose(int port, int slot) = 0;
    virtual int GetState(int port, int slot) = 0;
    virtual int GetRequestState(int port, int slot) = 0;
    virtual int InfoMode(int port, int slot, int term, int index) = 0;
    // mode 1 analog, 0 digital; lock 3 keeps the controller's mode button from changing it.
    virtual bool SetMainMode(int port, int slot, int mode, int lock) = 0;
    // The number of vibration motors.
    virtual int InfoActuators(int port, int slot) = 0;
    virtual bool SetActuatorAlign(int port, int slot, const uint8_t alignment[6]) = 0;
    virtual bool InfoPressMode(int port, int slot) = 0;
    virtual bool EnterPressMode(int port, int slot) = 0;
    // Bytes of the report; 0 when none could be read.
    virtual int Read(int port, int slot, uint8_t report[kHostPadReportSize]) = 0;
    // Motor data: byte 0 the small motor (0 off, 1 on), byte 1 the large motor's strength 0..255.
    virtual bool SetActuatorDirect(int port, int slot, const uint8_t data[6]) = 0;
};

// The library the pad device uses: the one installed, else the SDL back end (HostSdlPad), made on first use.
HostPadLibrary& HostGetPads();
// Installs a library (null restores the default); the caller keeps ownership.
void HostSetPads(HostPadLibrary* library);
