// make_vehicle_figures: writes the sample disc's sentry bot, wheeled vehicle and drop ship (VehicleFigures.h) as
// glTF 2.0 files.
//
//   make_vehicle_figures SENTRY_BOT.gltf WHEELED_VEHICLE.gltf DROP_SHIP.gltf

#include "host/commandline/OptionReader.h"
#include "tools/animpack/VehicleFigures.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << text;
    // The last bytes reach the file at the close: a full disc may first show there.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_vehicle_figures: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    OptionReader reader("make_vehicle_figures",
                        "make_vehicle_figures SENTRY_BOT.gltf WHEELED_VEHICLE.gltf DROP_SHIP.gltf");
    if (!reader.Read(argc, argv, 3, 3))
    {
        return reader.ExitStatus();
    }
    const auto& paths = reader.Positional();
    const bool written = WriteFile(paths[0], MakeSentryBotFigure()) &&
                         WriteFile(paths[1], MakeWheeledVehicleFigure()) && WriteFile(paths[2], MakeDropShipFigure());
    return written ? 0 : 1;
}
