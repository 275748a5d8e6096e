#pragma once

#include "host/pad/HostPadLibrary.h"

#include <string>
#include <string_view>
#include <vector>

class HostFakePad;

// A pad script: what the controller on port 0 shows on each frame of a level, for runs that play a level without a
// player at the controls. The host's own format, not the game's: a text read whole before the level starts, then
// replayed through a HostFakePad one frame at a time by whoever counts the level's frames (main thread). A file is
// read a line at a time, so that its length costs nothing but the lines it holds.
//
//     # a comment runs to the end of the line; blank lines are ignored
//     FRAMES ITEM...
//
// FRAMES is N or N-M (frame indices of the level from 0, M >= N); the lines come in ascending order and their ranges
// never overlap. An ITEM is a stick value lx=F, ly=F, rx=F or ry=F (F from -1 to 1; ly=-1 is the stick fully forward,
// as the pad reports up), or a button held, by name: up down left right triangle circle cross square l1 l2 r1 r2 l3
// r3 start select (at full pressure), or NAME=P with P from 0 to 255 for a pressure (0: not held; the four buttons
// without pressure are held for any P above 0). A frame no line covers shows nothing held and the sticks centred.
//
// Every fault is one line "FILE:LINE: what is wrong", made printable (control bytes, bytes above 126, '%' and '"'
// in what is quoted from the file become '%' and two hexadecimal digits); a script with any fault holds nothing.
class HostPadScript
{
public:
    // Longer lines are refused rather than cut: a cut line would hold another line's items.
    static constexpr size_t kMaxLineLength = 1024;
    // A script is read line by line up to these (a line a frame is over half an hour of play at 50 Hz): a longer one,
    // or one with more faults, is refused with the line where the reading stopped.
    static constexpr size_t kMaxLines = 100000;
    static constexpr size_t kMaxFaults = 20;
    // The last frame a line may name: the level's frames are counted in an int.
    static constexpr long long kLastFrame = 2147483647;

    // The frames a line covers, first to last inclusive, and what the controller shows on them.
    struct Line
    {
        int mFirst = 0;
        int mLast = 0;
        HostPadInput mInput;
    };

    // Parses the text whole; name is the FILE of the fault lines. False with the faults in faults (appended, one a
    // line) and the script emptied.
    [[nodiscard]] bool Parse(std::string_view name, std::string_view text, std::vector<std::string>& faults);
    // Reads the host file and parses it. A file that cannot be read (missing, not a regular file) is one fault that
    // names the path and the host's error.
    [[nodiscard]] bool Load(const std::string& path, std::vector<std::string>& faults);

    // What the controller shows on the frame.
    HostPadInput GetInput(int frame) const;
    const std::vector<Line>& GetLines() const { return mLines; }

    // Port 0 of the pads as the script plays it: a DualShock 2 plugged in (digital at first, as a real one starts;
    // able to go analog, with pressure-sensitive buttons), port 1 empty.
    static void PreparePads(HostFakePad& pads);
    // Port 0 shows the frame's input from now on.
    void ShowFrame(HostFakePad& pads, int frame) const;

private:
    std::vector<Line> mLines;
};
