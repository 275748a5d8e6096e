#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the lobby serves from the server's configuration: the usage policy (two parts, each in pieces), the news and
// announcements of the title, the universe list with its news, and the chat channels.
struct TalvexLobbyContent
{
    struct News
    {
        int32_t mId = 0;
        std::string mText;
        bool mAnnouncement = false;
    };
    struct Universe
    {
        std::string mName;
        std::string mTextA;
        std::string mTextB;
        int32_t mValueA = 0;
        int32_t mValueB = 0;
        int32_t mValueC = 0;
        int32_t mValueD = 0;
    };
    struct Channel
    {
        int32_t mId = 0;
        std::string mName;
    };

    std::vector<std::string> mPolicy[2];
    std::vector<News> mNews;
    std::vector<std::string> mUniverseNews;
    std::vector<Universe> mUniverses;
    std::vector<Channel> mChannels;
};
