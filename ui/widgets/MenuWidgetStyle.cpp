#include "ui/widgets/MenuWidgetStyle.h"

#include "base/containers/TextUtilities.h"
#include "base/system/Report.h"

#include <cctype>

bool ParseColourText(const String& text, Colour& colour)
{
    // Two digits a channel are read only from texts that hold them: a shorter text would be read past its end.
    const int length = text.GetLength();
    uint8_t channels[4] = {0, 0, 0, 255};
    bool valid = length == 6 || length == 8;
    for (int index = 0; valid && index < length; index += 2)
    {
        const char high = text.GetText()[index];
        const char low = text.GetText()[index + 1];
        valid =
            std::isxdigit(static_cast<unsigned char>(high)) != 0 && std::isxdigit(static_cast<unsigned char>(low)) != 0;
        channels[index / 2] = uint8_t(HexValue(high) * 16 + HexValue(low));
    }
    if (!valid)
    {
        ReportUnder("Menu", "The colour \"%s\" is refused: it is not six or eight hexadecimal digits",
                    PrintableText(text).GetText());
        return false;
    }
    colour = Colour(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
