/*
 * Feeds hand-built messages to the manager of in-game events and checks the objects, notices, chat
 * lines and sent messages that result. A typical test adds objects, calls Prepare, which gives
 * them their table indexes, and passes bytes to Dispatch for a single message or to Deliver for a
 * batch. Messages name objects by these indexes, so the order of adding matters wherever an index
 * is written as a number. What the manager refuses is seen in the reports, read through a
 * HostReportCapture made before the call.
 */
#include "tests/online/play/PlayWorld.h"

TEST_F(PlayWorld, TheTableKeepsThePickupsButHealthAndAmmunitionThenWeaponPickupsSwitchesFlagsAndBases)
{
    auto* grenades = Add<PickupHandGrenades>();
    Add<PickupHealth>();
    Add<PickupAmmo>();
    auto* weapon = Add<WeaponPickupInstance>();
    FlagInstance* first = AddFlag(Vector3(0, 0, 0));
    FlagInstance* second = AddFlag(Vector3(5, 0, 0));
    auto* base = Add<HomeBaseInstance>();
    Prepare();
    EXPECT_EQ(mManager.GetGameState(), InGameNotifications::kGameStatePrepared);
    // Seven objects are added and five get an index: the health and ammunition pickups are left
    // out and take no slot, so the weapon after them has index 1.
    const std::vector<CoreObject*> expected{grenades, weapon, first, second, base};
    ASSERT_EQ(mManager.GetObjectTable().GetCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(mManager.GetObjectByIndex(i), expected[size_t(i)]);
        EXPECT_EQ(mManager.GetObjectIndex(expected[size_t(i)]), i);
    }

    // A removed object leaves a null slot; the later ones keep their indexes.
    mManager.ForgetEntity(first);
    EXPECT_EQ(mManager.GetObjectIndex(first), -1);
    EXPECT_EQ(mManager.GetObjectByIndex(2), nullptr);
    EXPECT_EQ(mManager.GetObjectIndex(second), 3);
    EXPECT_EQ(mManager.GetObjectByIndex(-1), nullptr);
    // The table has five slots, 0 to 4, so 5 is the first index past its end. Both ends answer
    // null, which lets an index from a message be looked up as it came.
    EXPECT_EQ(mManager.GetObjectByIndex(5), nullptr);
}

TEST_F(PlayWorld, CodesTheDispatcherDoesNotKnowAreRefusedAndTheOthersHandled)
{
    Prepare();
    const struct
    {
        int32_t mCode;
        bool mKnown;
    } cases[] = {{-1, false}, {0, true}, {2, false}, {7, true}, {17, true}, {19, true}, {20, false}, {999, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCode);
        HostReportCapture reports;
        // The result tells whether the code is known, not whether the event was applied: the
        // payload is one number, 99, which is no object's index here, and known codes still give
        // true.
        EXPECT_EQ(Dispatch(mManager, kHost, Event(c.mCode).U32(99).Get()), c.mKnown);
    }
}

// Each event only the host decides is dropped, with a report, when another console sends it.
TEST_F(PlayWorld, HostOnlyEventsFromAnotherConsoleAreDroppedWithAReport)
{
    FlagInstance* flag = AddFlag(Vector3(0, 0, 0));
    auto* dominationSwitch = AddSwitch();
    Prepare();
    const int flagIndex = mManager.GetObjectIndex(flag);
    const int switchIndex = mManager.GetObjectIndex(dominationSwitch);
    const Vector3 away(10, 0, 0);
    const struct
    {
        const char* mName;
        Bytes mMessage;
    } cases[] = {
        {"respawn", Event(ObjectRespawnedEvent).U32(uint32_t(flagIndex)).Get()},
        {"switch", Event(DominationSwitchChangedEvent).U32(uint32_t(switchIndex)).U8(1).Get()},
        {"flag dropped", Event(FlagDroppedEvent).U32(uint32_t(flagIndex)).Place(away).Get()},
        {"flag returned", Event(FlagReturnedEvent).U32(uint32_t(flagIndex)).Get()},
        {"players placed", Event(PlayersPlacedEvent).U32(0).Get()},
        {"snapshot", Event(WorldSnapshotEvent).U32(0).U32(0).Get()},
        {"respawn request", Event(RespawnRequestEvent).U32(7).Text("Spawn1").Get()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostReportCapture reports;
        // A dropped message still counts as handled, so the result is true and only the report and
        // the unchanged objects show that it was refused.
        EXPECT_TRUE(Dispatch(mManager, kOther, c.mMessage));
        ASSERT_EQ(HostReportCapture::Reports().size(), 1u);
        // kOther is the client with number 2, kHost the one with number 0; the reports name the
        // sender by this number.
        EXPECT_NE(HostReportCapture::Reports()[0].find("from client 2"), std::string::npos)
            << HostReportCapture::Reports()[0];
        EXPECT_EQ(dominationSwitch->GetSide(), DominationSwitchInstance::kNeutral);
        EXPECT_EQ(flag->GetPosition(), Vector3(0, 0, 0));
        EXPECT_TRUE(mManager.GetNotices().IsEmpty());
    }
    // The same drop from the host is applied.
    EXPECT_TRUE(Dispatch(mManager, kHost, cases[2].mMessage));
    EXPECT_EQ(flag->GetPosition(), away);
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"the flag dropped"}));
}

// A message that does not hold what its code needs is dropped whole: nothing of it is applied.
TEST_F(PlayWorld, MalformedPayloadsAreDroppedWholeWithAReportNamingSenderAndCode)
{
    FlagInstance* flag = AddFlag(Vector3(0, 0, 0));
    Prepare();
    const uint32_t index = uint32_t(mManager.GetObjectIndex(flag));
    // One character over the limit, the smallest text that must be refused for its length.
    const std::string longText(kMaxEventText + 1, 'x');
    const struct
    {
        const char* mName;
        Bytes mMessage;
    } cases[] = {
        {"drop without its orientation", Event(FlagDroppedEvent).U32(index).F32(1).F32(2).F32(3).Get()},
        {"drop at a position that is not finite",
         Event(FlagDroppedEvent).U32(index).Place(Vector3(std::nanf(""), 0, 0)).Get()},
        {"chat text without its NUL", Event(ChatLineEvent).U32(7).Raw("hello", 5).Get()},
        {"chat text over the longest", Event(ChatLineEvent).U32(7).Text(longText.c_str()).Get()},
        {"weapon count over the cap", Event(WeaponStateEvent).U32(7).U32(kMaxEventWeapons + 1).Get()},
        {"weapon count over the bytes left", Event(WeaponStateEvent).U32(7).U32(3).Text("gun").U32(1).U32(2).Get()},
        {"secured without its base", Event(FlagSecuredEvent).U32(index).Place(Vector3(1, 1, 1)).Get()},
        {"switch without its faction", Event(DominationSwitchChangedEvent).U32(0).Get()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostReportCapture reports;
        EXPECT_TRUE(Dispatch(mManager, kHost, c.mMessage));
        ASSERT_EQ(HostReportCapture::Reports().size(), 1u);
        EXPECT_NE(HostReportCapture::Reports()[0].find("game event"), std::string::npos);
        EXPECT_NE(HostReportCapture::Reports()[0].find("client 0"), std::string::npos);
        EXPECT_EQ(flag->GetPosition(), Vector3(0, 0, 0));
        EXPECT_EQ(mManager.GetChatLineCount(), 0);
        EXPECT_TRUE(mManager.GetNotices().IsEmpty());
    }
}

TEST_F(PlayWorld, EventsWaitForThePreparedStateButChatComesInAnyState)
{
    FlagInstance* flag = AddFlag(Vector3(0, 0, 0));
    const Bytes drop = Event(FlagDroppedEvent).U32(0).Place(Vector3(3, 0, 0)).Get();
    // Before Prepare the drop is taken as a known code but does not move the flag. The same bytes
    // move it once the table is there, so the state is what made the difference.
    EXPECT_TRUE(Dispatch(mManager, kHost, drop));
    EXPECT_EQ(flag->GetPosition(), Vector3(0, 0, 0));
    EXPECT_TRUE(Dispatch(mManager, kOther, Event(ChatLineEvent).U32(7).Text("hi").Get()));
    EXPECT_EQ(mManager.GetChatLineCount(), 1);
    Prepare();
    EXPECT_TRUE(Dispatch(mManager, kHost, drop));
    EXPECT_EQ(flag->GetPosition(), Vector3(3, 0, 0));
}

// Dropped twice and returned in one poll: applied in arrival order the flag ends at home, as on the host.
TEST_F(PlayWorld, MessagesQueuedInOnePollAreAppliedInArrivalOrder)
{
    FlagInstance* flag = AddFlag(Vector3(1, 0, 0));
    Prepare();
    // The flag goes from its home at 1 to 4, to 6 and back to 1. In any order that does not end
    // with the return it would be left at 4 or 6.
    Deliver(kHost,
            {Event(FlagDroppedEvent).U32(0).Place(Vector3(4, 0, 0)).Get(),
             Event(FlagDroppedEvent).U32(0).Place(Vector3(6, 0, 0)).Get(), Event(FlagReturnedEvent).U32(0).Get()});
    EXPECT_EQ(mManager.GetQueuedMessageCount(), 0);
    EXPECT_EQ(flag->GetPosition(), Vector3(1, 0, 0));
    // Two drops but one line: a notice whose text is already shown restarts instead of being added
    // again.
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"the flag dropped", "the flag back"}));
    EXPECT_TRUE(SentCodes().empty()) << "a received change is not announced again";
}

TEST_F(PlayWorld, ASwitchChangingSideShowsItsNoticeAndNeutralFromNobodyAnEmptyOne)
{
    auto* dominationSwitch = AddSwitch();
    Prepare();
    const struct
    {
        const char* mName;
        uint32_t mBefore;
        uint8_t mFaction;
        const char* mNotice;
    } cases[] = {
        {"UCF takes it", DominationSwitchInstance::kNeutral, 1, "UCF took the bridge"},
        {"UCF loses it", kEntityUCF, 8, "UCF lost the bridge"},
        {"neutral from nobody", 0, 8, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        (void)dominationSwitch->SetSide(c.mBefore);
        Deliver(kHost, {Event(DominationSwitchChangedEvent).U32(0).U8(c.mFaction).Get()});
        // The faction travels as one byte and the side holds it eight bits higher: 1 becomes 256
        // and 8 becomes 2048.
        EXPECT_EQ(dominationSwitch->GetSide(), uint32_t(c.mFaction) << 8);
        // The switch's own notice of the change has the same text: one line shows.
        EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{c.mNotice}));
        EXPECT_TRUE(SentCodes().empty());
        // Four updates of ten seconds take the line through its fade-in, hold and fade-out, as the
        // ASSERT after them checks. Otherwise it would still be listed in the next case.
        for (int i = 0; i < 4; ++i)
        {
            mManager.UpdateNotices(10.0f);
        }
        ASSERT_TRUE(mManager.GetNotices().IsEmpty());
    }
}

TEST_F(PlayWorld, ChatLinesAreKeptInOrderAndShownEscapedUnderTheSendersNameOrAQuestionMark)
{
    Prepare();
    Deliver(kOther, {Event(ChatLineEvent).U32(7).Text("one").Get(), Event(ChatLineEvent).U32(8).Text("<b>$x$").Get(),
                     Event(ChatLineEvent).U32(9).Text("%s%n").Get()});
    // The stored lines keep the text as it was sent; only the notices are escaped. So "<b>$x$" is
    // read back unchanged here, but is shown as "&lt;b&gt;$$x$$".
    ASSERT_EQ(mManager.GetChatLineCount(), 3);
    const char* texts[] = {"one", "<b>$x$", "%s%n"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        int32_t sender = 0;
        String text;
        ASSERT_TRUE(mManager.GetChatLine(i, sender, text));
        EXPECT_EQ(sender, 7 + i);
        EXPECT_STREQ(text.GetText(), texts[i]);
    }
    // No player entry holds those handles: the lines are shown as "?", markup and "$" as typed.
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"?: one", "?: &lt;b&gt;$$x$$", "?: %s%n"}));
    EXPECT_FLOAT_EQ(mManager.GetNotices()[0].mHoldTime, 2.0f);
    mManager.ClearChatLines();
    EXPECT_EQ(mManager.GetChatLineCount(), 0);
}

TEST_F(PlayWorld, AnEqualNoticeRestartsInItsPlaceAndANoticeOfTwoAndOneSecondsIsGoneAtThree)
{
    // The three numbers are the seconds of fade-in, hold and fade-out.
    mManager.AddNotice("first", 0.0f, 2.0f, 1.0f);
    mManager.AddNotice("second", 0.0f, 2.0f, 1.0f);
    mManager.UpdateNotices(1.5f);
    // The text is equal to that of the first line, so no third line appears: the old one keeps its
    // place and starts over with its timer at 0 and in the fade-in phase.
    mManager.AddNotice("first", 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(mManager.GetNotices()[0].mTimer, 0.0f);
    EXPECT_EQ(mManager.GetNotices()[0].mPhase, GameNotice::kFadeIn);
    // No time passes in this update, and the phase still changes, because a fade-in of 0 seconds
    // is already over.
    mManager.UpdateNotices(0.0f);
    EXPECT_EQ(mManager.GetNotices()[0].mPhase, GameNotice::kHold) << "a fade-in of 0 shows at the first update";
}

// Frames of a quarter second: the first shows the notice, two seconds later it fades, and it is gone at 3 s.
TEST_F(PlayWorld, ANoticeOfTwoSecondsAndAFadeOutOfOneIsGoneAtThreeSeconds)
{
    mManager.AddNotice("line", 0.0f, 2.0f, 1.0f);
    for (int frame = 1; frame <= 12; ++frame)
    {
        SCOPED_TRACE(frame);
        mManager.UpdateNotices(0.25f);
        ASSERT_EQ(mManager.GetNotices().GetCount(), 1);
        // The first update ends the fade-in, and the hold is counted from there: eight more
        // quarters make 2 seconds, so frame 9 is the first that fades. Four more make the last
        // second, which the update after the loop completes as the thirteenth.
        EXPECT_EQ(mManager.GetNotices()[0].mPhase, frame < 9 ? GameNotice::kHold : GameNotice::kFadeOut);
    }
    mManager.UpdateNotices(0.25f);
    EXPECT_TRUE(mManager.GetNotices().IsEmpty());
}

// One message per action, none for what has no index, and the spawn event only from the host.
TEST_F(PlayWorld, TheSendersSendOneMessagePerActionAndNothingWithoutAnIndex)
{
    FlagInstance* flag = AddFlag(Vector3(2, 0, 0));
    auto* base = Add<HomeBaseInstance>();
    auto* dominationSwitch = AddSwitch();
    auto* grenades = Add<PickupHandGrenades>();
    Prepare();
    // Added after Prepare, so it is in the world but has no index, and no message can name it.
    FlagInstance* outside = AddFlag(Vector3(0, 0, 0));

    mManager.SendFlagDroppedEvent(flag);
    mManager.SendFlagReturnedEvent(flag);
    mManager.SendFlagCapturedEvent(flag, base);
    (void)dominationSwitch->SetSide(kEntityDraskari);
    mManager.SendDominationSwitchEvent(dominationSwitch);
    // SentCodes also takes the listed messages away: the check after the next calls expects an
    // empty list, and the later count of one message relies on it.
    EXPECT_EQ(SentCodes(), (std::vector<int32_t>{FlagDroppedEvent, FlagReturnedEvent, FlagSecuredEvent,
                                                 DominationSwitchChangedEvent}));

    mManager.SendFlagDroppedEvent(outside);
    mManager.SendFlagCapturedEvent(outside, base);
    mManager.SendSpawnEvent(grenades); // not the host
    mManager.SendAmmoPickupEvent(nullptr, grenades);
    EXPECT_TRUE(SentCodes().empty());

    mManager.mIsHost = true;
    mManager.SendSpawnEvent(grenades);
    // The host flag does not replace the index: this call sends nothing even now, so the session
    // holds the message for the grenades alone.
    mManager.SendSpawnEvent(outside);
    ASSERT_EQ(mSession.mSent.size(), 1u);
    const Bytes sent = mSession.mSent[0];
    ASSERT_EQ(sent.size(), 12u);
    int32_t words[3] = {};
    std::memcpy(words, sent.data(), 12);
    // The first word is the length of the whole message, itself included: 4 bytes of length, 4 of
    // code and 4 for the one index make 12.
    EXPECT_EQ(words[0], 12);
    EXPECT_EQ(words[1], ObjectRespawnedEvent);
    EXPECT_EQ(words[2], mManager.GetObjectIndex(grenades));
}

TEST_F(PlayWorld, TheSystemMessageGathersItsPiecesUntilTheFinalOne)
{
    mManager.OnComponentText("one ", false);
    mManager.OnComponentText("two ", false);
    EXPECT_FALSE(mManager.IsSystemMessageComplete());
    mManager.OnComponentText("three", true);
    EXPECT_TRUE(mManager.IsSystemMessageComplete());
    EXPECT_STREQ(mManager.GetSystemMessage().GetText(), "one two three");
    // A piece that comes after a final one begins a new message, so the text is "four" and not
    // "one two threefour".
    mManager.OnComponentText("four", true);
    EXPECT_STREQ(mManager.GetSystemMessage().GetText(), "four");
}

// The host's health reports: a death names the killer and the victim by their entries, never as a format.
TEST_F(PlayWorld, DeathReportsShowWhoDiedAndByWhomAndBadReportsAreDropped)
{
    auto* players = Make<GamePlayInfo>();
    mManager.SetGamePlayInfo(players);
    // The first and the third player share a name but not a net id, and the second name holds a
    // format sequence that must show as typed.
    const char* names[] = {"Ann", "%s Bob", "Ann"};
    std::vector<Actor*> actors;
    for (int i = 0; i < 3; ++i)
    {
        auto* actor = Make<Actor>();
        actors.push_back(actor);
        const int32_t index = players->AddPlayer(String("c"), String("UCF"), String("Local"), actor, nullptr, -1);
        // The reports name players by net id: 10, 11 and 12 for the entries 0, 1 and 2.
        players->GetPlayer(index)->mNetId = 10 + i;
        players->GetPlayer(index)->mName = String(names[i]);
    }
    // Builds the bytes of one report. The calls below pass data() of the returned temporary, which
    // lives until the end of the full expression and so for the whole call.
    auto report = [](int32_t actor, float dynamic, float fixed, int32_t attacker)
    {
        ActorHealthReport record;
        record.mActor = actor;
        record.mDynamicHealth = dynamic;
        record.mStaticHealth = fixed;
        record.mAttacker = attacker;
        Bytes bytes(ActorHealthReport::kBytes);
        uint8_t written[ActorHealthReport::kBytes];
        record.Write(written);
        std::memcpy(bytes.data(), written, sizeof written);
        return bytes;
    };
    {
        HostReportCapture reports;
        const Bytes shortReport(15, 0);
        // The result is the number of bytes passed in, for dropped reports as well as for applied
        // ones. Two are dropped here, one for being a byte short and one for not coming from the
        // host, and each makes one report.
        EXPECT_EQ(mManager.OnActorHealthReport(kHost, shortReport.data(), 15), 15);
        EXPECT_EQ(mManager.OnActorHealthReport(kOther, report(10, -1.0f, 0.0f, -1).data(), 16), 16);
        EXPECT_EQ(HostReportCapture::Reports().size(), 2u);
        EXPECT_TRUE(actors[0]->IsAlive());
    }
    const struct
    {
        const char* mName;
        int mVictim;
        int32_t mAttacker;
        const char* mNotice;
    } cases[] = {
        {"no attacker", 0, -1, "Ann died"},
        {"another player", 1, 12, "Ann killed %s Bob"},
        {"an equal name", 2, 10, "Ann killed himself"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Each case has its own victim, so that the actor is still alive when its report arrives.
        EXPECT_EQ(mManager.OnActorHealthReport(kHost, report(10 + c.mVictim, -1.0f, 0.0f, c.mAttacker).data(), 16), 16);
        EXPECT_FALSE(actors[size_t(c.mVictim)]->IsAlive());
        ASSERT_FALSE(mManager.GetNotices().IsEmpty());
        // Lines of earlier cases may still be shown, so the last one is compared.
        EXPECT_STREQ(mManager.GetNotices()[mManager.GetNotices().GetCount() - 1].mText.GetText(), c.mNotice);
    }
    EXPECT_FALSE(mManager.IsApplyingRemoteEvent());
}

TEST_F(PlayWorld, TheSnapshotListsLiveAndFreeSlotsAndBringsTheObjectsBackToTheHostsStates)
{
    auto* grenades = Add<PickupHandGrenades>();
    FlagInstance* flag = AddFlag(Vector3(0, 0, 0));
    FlagInstance* gone = AddFlag(Vector3(1, 0, 0));
    auto* base = Add<HomeBaseInstance>();
    auto* dominationSwitch = AddSwitch();
    Prepare();
    // Five objects got an index and one is forgotten, which leaves four live entries and one free
    // slot for the snapshot to list.
    mManager.ForgetEntity(gone);
    grenades->SetAmount(3);
    flag->SetState(FlagState::Lying);
    base->SetHeldFlag(flag);
    (void)dominationSwitch->SetSide(kEntityDraskari);
    MessageStream snapshot;
    BeginGameEvent(snapshot, WorldSnapshotEvent);
    mManager.WriteWorldSnapshot(snapshot);
    GameEventReader counts(snapshot);
    // Skips the header, so that the reader starts at the payload, whose first number is the count
    // of live objects.
    snapshot.SetReadPosition(kMessageHeaderBytes);
    uint32_t live = 0;
    ASSERT_TRUE(counts.ReadU32(live));
    EXPECT_EQ(live, 4u);

    // The same manager writes the snapshot and receives it, so its objects are set to other states
    // in between. Without that, a snapshot that changed nothing would pass too.
    grenades->SetAmount(0);
    flag->SetState(FlagState::InBase);
    base->SetHeldFlag(nullptr);
    (void)dominationSwitch->SetSide(DominationSwitchInstance::kNeutral);
    Bytes bytes(snapshot.GetBytes(), snapshot.GetBytes() + snapshot.GetCount());
    const uint32_t length = uint32_t(bytes.size());
    // Dispatch gets a full message, so the length of all its bytes, header included, is written
    // over the first word.
    std::memcpy(bytes.data(), &length, 4);
    EXPECT_TRUE(Dispatch(mManager, kHost, bytes));
    EXPECT_EQ(grenades->GetAmount(), 3);
    EXPECT_EQ(flag->GetState(), FlagState::Lying);
    EXPECT_EQ(base->GetHeldFlag(), flag);
    EXPECT_EQ(dominationSwitch->GetSide(), kEntityDraskari);
}

// Past an index this console does not hold the states cannot be read in step: the reader stops there.
TEST_F(PlayWorld, TheSnapshotReaderStopsAtTheFirstUnknownIndexWithAReport)
{
    auto* grenades = Add<PickupHandGrenades>();
    auto* other = Add<PickupHandGrenades>();
    Prepare();
    const int first = mManager.GetObjectIndex(grenades);
    const int second = mManager.GetObjectIndex(other);
    grenades->SetAmount(1);
    other->SetAmount(1);
    HostReportCapture reports;
    const Bytes snapshot =
        Event(WorldSnapshotEvent).U32(2).U32(uint32_t(first)).U32(5).U32(uint32_t(second)).U32(7).U32(0).Get();
    Bytes unknown = snapshot;
    // Overwrites the first index: 8 bytes of header and 4 of count come before it, so it lies at
    // 12. The table holds two objects, which makes 9 an index nobody has.
    std::memcpy(unknown.data() + 12, "\x09\0\0\0", 4);
    EXPECT_TRUE(Dispatch(mManager, kHost, unknown));
    EXPECT_EQ(grenades->GetAmount(), 1);
    // The second entry is valid by itself, but stands behind the unknown one, so it is not applied
    // either.
    EXPECT_EQ(other->GetAmount(), 1);
    EXPECT_TRUE(HostReportCapture::Contains("object 9")) << HostReportCapture::Text();
    // The unchanged message is accepted afterwards, so the refused one has left nothing behind
    // that blocks a later snapshot.
    EXPECT_TRUE(Dispatch(mManager, kHost, snapshot));
    EXPECT_EQ(grenades->GetAmount(), 5);
    EXPECT_EQ(other->GetAmount(), 7);
}

TEST_F(PlayWorld, AJoiningPlayerGoesToTheSmallerSide)
{
    auto* players = Make<GamePlayInfo>();
    mManager.SetGamePlayInfo(players);
    const struct
    {
        int mUcf;
        int mDraskari;
        const char* mFaction;
    } cases[] = {{2, 3, "UCF"}, {3, 2, "DRASKARI"}, {0, 1, "UCF"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mUcf) + " to " + std::to_string(c.mDraskari));
        // Empties the list from the front until entry 0 is gone, so that each case counts only its
        // own players.
        while (players->GetPlayer(0) != nullptr)
        {
            players->RemovePlayer(0);
        }
        for (int i = 0; i < c.mUcf + c.mDraskari; ++i)
        {
            (void)players->AddPlayer(String("c"), String(i < c.mUcf ? "UCF" : "DRASKARI"), String("Local"), nullptr,
                                     nullptr, -1);
        }
        // The counts are not updated between two picks of one request.
        EXPECT_STREQ(mManager.PickStartingFaction().GetText(), c.mFaction);
        // A pick does not add a player, so asking again gives the same side.
        EXPECT_STREQ(mManager.PickStartingFaction().GetText(), c.mFaction);
    }
}
