#pragma once

#include "base/files/FileSystem.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/simpletext/SimpleTextWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The "Online" texts in the application's localizer, so that each panel's text tells its key apart from the others:
// from "appdir:" as it is mounted (the sample disc's archive), or, without it, from an in-memory "appdir:" where each
// of the topic's keys reads as itself ("$Online.FailedToConnect" shows "FailedToConnect"), beside the disc's own
// "Conditions" topic (the panels' answers) as the data build made it. "Conditions" is left for the online menu sets'
// scripts to load, as they do in the game, so that a set which forgets it shows its keys.
inline void LoadOnlineTexts(GameSystem& application, MemoryFileDevice*& ownDevice)
{
    if (FileSystem::FindDevice(String("appdir:")) == nullptr)
    {
        ownDevice = new MemoryFileDevice("appdir:");
        ASSERT_TRUE(FileSystem::Mount("appdir:", ownDevice, false));
        std::vector<simpletext::Entry> entries;
        for (const char* key : {"FailedToConnect",
                                "CreateSessionFailed",
                                "SetLocalizationFailed",
                                "RetrievePoliciesFailed",
                                "CouldNotConnectToChatChannel",
                                "AccountNotFoundAndCreateNotAllowed",
                                "CreateAccount",
                                "AccountNotFound",
                                "AccountRegFailed",
                                "InvalidPassword",
                                "AccountBanned",
                                "MachineBanned",
                                "AlreadyLoggedIn",
                                "LoginFailed",
                                "DeletingAccountText",
                                "AccountDeletedSuccessfully",
                                "FailedToDeleteAccount",
                                "AccountDoesNotExist",
                                "ConnnectToAuthenticationServerFailed",
                                "ConnectToUniverseInformationServerFailed",
                                "RequestUniversesFailed",
                                "JoinGameNoLateJoiners",
                                "JoinGameEnded",
                                "JoinGameIsLocked",
                                "JoinGamePasswordInvalid",
                                "JoinGameTimeOut",
                                "JoinGameGeneralError",
                                "JoinGamePlayerWasBanned",
                                "PlayerIsntPlaying",
                                "AddBuddyCantAddYourself",
                                "InitAdapterText",
                                "NoInterfaceFound",
                                "ProviderAccountPasswordWrong",
                                "TalvexInitFailed",
                                "CableDisconnectedText",
                                "ListNetworkConfigsErrorWrongConfigFile",
                                "ListNetworkConfigsErrorCorruptedConfigFile",
                                "ListNetworkConfigsErrorNoConfigFile",
                                "ListNetworkConfigsErrorNoMemCard"})
        {
            entries.push_back({key, key});
        }
        entries.push_back({"TalvexLanguageId", "1"});
        entries.push_back({"TalvexEncodingId", "1"});
        ownDevice->SetFile("Localized/English/Online/SimpleText.dat", simpletext::Encode(entries));
        const std::filesystem::path conditions =
            std::filesystem::path(DROVMARK_SAMPLE_CACHE) / "../Localized/English/Conditions/SimpleText.dat";
        std::ifstream in(conditions, std::ios::binary);
        ASSERT_TRUE(in.good()) << conditions;
        std::stringstream bytes;
        bytes << in.rdbuf();
        ownDevice->SetFile("Localized/English/Conditions/SimpleText.dat", bytes.str());
    }
    application.CreateLocalizer();
    QJLocalizer* localizer = application.GetLocalizer();
    ASSERT_NE(localizer, nullptr);
    localizer->SetLanguageName(String("English"));
    ASSERT_TRUE(localizer->LoadStrings(String("Online")));
    ASSERT_NE(ExpandLocalizedText(String("$Online.FailedToConnect")),
              ExpandLocalizedText(String("$Online.LoginFailed")));
}
