// talvexd: the lobby middleware's server. Usage:
//   talvexd [--port N] [--address A] [--data DIR] [--config FILE] [--hash-cost interactive|minimum]
// It listens on 127.0.0.1 unless --address says otherwise; --port 0 (the default) takes a free port. The port it
// listens on is the first line it prints. --data names the folder of its files (made when missing); --config a
// settings file whose lines "world ID" open game worlds by id ('#' starts a comment). The lobby's accounts live in
// "lobby.db" in the data folder (in memory without one); --hash-cost minimum makes their password hashes as cheap as
// libsodium allows, for tests and load runs only. SIGINT or SIGTERM stop it.

#include "talvexd/core/TalvexConfig.h"
#include "talvexd/core/TalvexServer.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
TalvexServer* gServer = nullptr;

void OnSignal(int)
{
    if (gServer)
    {
        gServer->Stop();
    }
}

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "talvexd: %s\nusage: talvexd [--port N] [--address A] [--data DIR] [--config FILE] "
                 "[--hash-cost interactive|minimum]\n",
                 why);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    TalvexServerOptions options;
    std::string data;
    std::string config;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
        {
            return Usage(("option \"" + option + "\" needs a value or is unknown").c_str());
        }
        const char* value = argv[++i];
        if (option == "--port")
        {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || port < 0 || port > 65535)
            {
                return Usage("--port needs a number from 0 to 65535");
            }
            options.mPort = static_cast<uint16_t>(port);
        }
        else if (option == "--address")
        {
            options.mAddress = value;
        }
        else if (option == "--data")
        {
            data = value;
        }
        else if (option == "--config")
        {
            config = value;
        }
        else if (option == "--hash-cost")
        {
            const std::string cost = value;
            if (cost != "interactive" && cost != "minimum")
            {
                return Usage("--hash-cost is \"interactive\" or \"minimum\"");
            }
            options.mLobby.mMinimumHashCost = cost == "minimum";
        }
        else
        {
            return Usage(("unknown option \"" + option + "\"").c_str());
        }
    }
    if (!data.empty())
    {
        struct stat st
        {
        };
        if (stat(data.c_str(), &st) != 0 && mkdir(data.c_str(), 0700) != 0)
        {
            std::fprintf(stderr, "talvexd: cannot make the data folder \"%s\": %s\n", data.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (stat(data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            std::fprintf(stderr, "talvexd: the data folder \"%s\" is not a folder\n", data.c_str());
            return 1;
        }
        options.mLobby.mDatabase = data + "/lobby.db";
    }
    if (!config.empty())
    {
        std::string error;
        if (!ReadTalvexConfig(config, options.mWorld, error, &options.mLobby.mContent))
        {
            std::fprintf(stderr, "talvexd: %s\n", error.c_str());
            return 1;
        }
    }
    TalvexServer server(options);
    if (!server.Start())
    {
        std::fprintf(stderr, "talvexd: %s\n", server.Error().c_str());
        return 1;
    }
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    gServer = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    server.Run();
    gServer = nullptr;
    std::fprintf(stderr, "talvexd: stopped\n");
    return 0;
}
