/*
 * Holds four lobby requests: the policy text, the news with the announcements, the marking of a
 * news item as read, and the universe list. Each sends a zeroed record stamped with a message id
 * and gives the kit a static callback. The callback receives no request pointer, so a file-level
 * pointer for each kind leads it back to the object. An answer is matched first, then checked to
 * be long enough for the fields needed, and only then used. Texts and lists arrive in pieces, and
 * a byte in each answer marks the last one.
 */
#include "online/lobby/NewsStates.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"

#include <cstring>

namespace
{

// The policy, news and universe pointers are set by the constructors, so only one request of each
// of these kinds may exist at a time. gMarkRead is set once a request is accepted, so several of
// that kind may wait in the queue.
GetPolicyState* gPolicy = nullptr;
GetNewsState* gNews = nullptr;
MarkNewsReadState* gMarkRead = nullptr;
GetUniverseListState* gUniverses = nullptr;

// The message id (21 bytes) and the session key (17) end at 38; the one word behind them sits at
// 40, which makes 44.
constexpr size_t kKeyedRequestBytes = 44;
constexpr size_t kPieceText = 28;
constexpr size_t kPieceTextBytes = 256;
// The last-piece byte comes straight after the text: 28 + 256 = 284. The news layout follows the
// same pattern with 32 + 1000 = 1032.
constexpr size_t kPieceLast = 284;
constexpr size_t kNewsId = 28;
constexpr size_t kNewsText = 32;
constexpr size_t kNewsTextBytes = 1000;
constexpr size_t kNewsLast = 1032;
constexpr size_t kUniverseLast = 828;
constexpr const char* kMarker = "~$NGS";

void Malformed(NetworkState& state, const char* what, int32_t size)
{
    ReportUnder("online", "A %s answer of %d bytes is malformed", what, size);
    state.SetStatus(RequestError);
}

} // namespace

GetPolicyState::GetPolicyState(GetPolicyListener* listener) : mListener(listener)
{
    gPolicy = this;
}

GetPolicyState::~GetPolicyState()
{
    gPolicy = nullptr;
}

int32_t GetPolicyState::Send(int32_t part)
{
    uint8_t record[kKeyedRequestBytes] = {};
    // The stamp fills the first 21 bytes, and the session key goes directly behind them.
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, part);
    return TalvexGetPolicy(record, &GetPolicyState::OnAnswer);
}

void GetPolicyState::Start()
{
    Touch();
    const int32_t code = Send(0);
    // Pending is set before the code is mapped because MapKitResult touches the status only on a
    // refusal; the other way round, Pending would cover the failure.
    mStatus = RequestPending;
    MapKitResult(code);
}

// Collects the two parts of the policy one after the other into mText. The last piece of part 0
// moves the stage from 0 to 1, which sends for part 1 and sets 2; the last piece of part 1 makes
// it 3, and the request is done. Earlier pieces leave the stage alone.
void GetPolicyState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetPolicyState* state = gPolicy;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    uint8_t last = 0;
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerByte(answer, size, kPieceLast, last))
    {
        Malformed(*state, "policy", size);
        return;
    }
    // Status 1 needs a branch of its own: ServerStatus maps it to Done, which would end the
    // request as a success without its text.
    if (status == 1)
    {
        state->mStatus = RequestError;
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    state->mText += ReadAnswerText(answer, size, kPieceText, kPieceTextBytes);
    if (last != 1)
    {
        return;
    }
    ++state->mStage;
    if (state->mStage == 1)
    {
        // The second Send stamps a new message id, so a late piece of part 0 no longer matches. If
        // the kit refuses it, the status is no longer Pending and further answers are dropped.
        state->MapKitResult(state->Send(1));
        state->mStage = 2;
    }
    else if (state->mStage == 3)
    {
        state->mStatus = RequestDone;
    }
}

GetNewsState::GetNewsState(bool announcementsRequested, GetNewsListener* listener)
    : mAnnouncementsRequested(announcementsRequested), mListener(listener)
{
    gNews = this;
}

GetNewsState::~GetNewsState()
{
    gNews = nullptr;
}

bool GetNewsState::Send(int32_t type)
{
    uint8_t record[kKeyedRequestBytes] = {};
    StampRequest(type, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, TalvexGetTitleId());
    // The type serves twice: it goes into the message id, and it selects the kit call with its
    // callback.
    const int32_t code = type == kNewsType ? TalvexGetNews(record, &GetNewsState::OnNews)
                                           : TalvexGetAnnouncements(record, &GetNewsState::OnAnnouncement);
    return MapKitResult(code);
}

void GetNewsState::Start()
{
    Touch();
    if (Send(kNewsType))
    {
        mStatus = RequestPending;
    }
}

void GetNewsState::Poll()
{
    if (mStage == 1 && !mAnnouncementsRequested)
    {
        // The flag is set before sending because the stage stays at 1 until the last announcement
        // arrives; without it, each Poll in between would send the request again.
        mAnnouncementsRequested = true;
        if (Send(kAnnouncementsType))
        {
            mStatus = RequestPending;
        }
    }
    else if (mStage == 2)
    {
        mStatus = RequestDone;
    }
}

// Handles one item of either stream; kind is 1 for news and 0 for announcements. The stage counts
// finished streams, and Poll acts on it at the next walk.
void GetNewsState::Take(int32_t size, const void* answer, int32_t kind)
{
    int32_t status = 0;
    int32_t id = 0;
    uint8_t last = 0;
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, kNewsId, id) ||
        !ReadAnswerByte(answer, size, kNewsLast, last))
    {
        Malformed(*this, "news", size);
        return;
    }
    // Status 1 is let through as an answer without an item: the listener hears nothing, but the
    // last-piece byte still counts. An empty stream with status 1 and that byte set thus moves the
    // stage from 0 to 1.
    if (status != 0 && status != 1)
    {
        MapServerStatus(status);
        return;
    }
    if (status == 0)
    {
        mListener->OnNewsItem(id, ReadAnswerText(answer, size, kNewsText, kNewsTextBytes), kind);
    }
    if (last != 0)
    {
        ++mStage;
    }
}

void GetNewsState::OnNews(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gNews && gNews->MatchResponse(connection, size, answer))
    {
        gNews->Take(size, answer, 1);
    }
}

void GetNewsState::OnAnnouncement(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gNews && gNews->MatchResponse(connection, size, answer))
    {
        gNews->Take(size, answer, 0);
    }
}

MarkNewsReadState::~MarkNewsReadState()
{
    Release();
}

void MarkNewsReadState::Release()
{
    // Only the request that holds the slot clears it, so deleting one that is still waiting does
    // not cut off the answer to the one sent.
    if (gMarkRead == this)
    {
        gMarkRead = nullptr;
    }
}

void MarkNewsReadState::Start()
{
    // The machine calls Start again at each walk while the status stays Idle, so a waiting request
    // goes out once the slot is free. The return comes before Touch, so the wait uses up its
    // time-out window.
    if (gMarkRead && gMarkRead != this)
    {
        return; // another one is out: this one waits Idle
    }
    Touch();
    uint8_t record[48] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, 0);
    PutRecordWord(record, 44, mNewsId);
    if (MapKitResult(TalvexMarkNewsRead(record, &MarkNewsReadState::OnAnswer)))
    {
        mStatus = RequestPending;
        // The slot is taken only after the kit has accepted the request; a refused one leaves it
        // free for the next.
        gMarkRead = this;
    }
}

void MarkNewsReadState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    MarkNewsReadState* state = gMarkRead;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    if (!ReadAnswerStatus(answer, size, status))
    {
        Malformed(*state, "mark-read", size);
        return;
    }
    state->MapServerStatus(status);
}

GetUniverseListState::GetUniverseListState(int32_t languageId, int32_t encodingId, GetUniverseListListener* listener)
    : mLanguageId(languageId), mEncodingId(encodingId), mListener(listener)
{
    gUniverses = this;
}

GetUniverseListState::~GetUniverseListState()
{
    gUniverses = nullptr;
}

void GetUniverseListState::Start()
{
    Touch();
    // This record carries no session key: its words begin at 24, the first multiple of four behind
    // the 21-byte id.
    uint8_t record[36] = {};
    StampRequest(kRequestType, record);
    PutRecordWord(record, 24, kRequestType);
    PutRecordWord(record, 28, mEncodingId);
    PutRecordWord(record, 32, mLanguageId);
    // One record starts two streams, the news text and the list. Both are matched against the same
    // message id, and each callback keeps its own completion flag.
    if (MapKitResult(TalvexGetUniverseList(record, &GetUniverseListState::OnNews, &GetUniverseListState::OnUniverse)))
    {
        mStatus = RequestPending;
    }
}

void GetUniverseListState::Poll()
{
    if (TalvexIsUniverseListComplete() != 0)
    {
        mStatus = RequestFailed;
    }
}

void GetUniverseListState::OnNews(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetUniverseListState* state = gUniverses;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    uint8_t last = 0;
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerByte(answer, size, kPieceLast, last))
    {
        Malformed(*state, "universe news", size);
        return;
    }
    // The flag is taken before the status is judged, so a last piece with a bad status still
    // closes the news.
    state->mNewsComplete = last != 0;
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    state->mNews += ReadAnswerText(answer, size, kPieceText, kPieceTextBytes);
    if (state->mNewsComplete)
    {
        // The listener gets the news once and whole, not piece by piece. The request ends here
        // only if the list has already finished; otherwise OnUniverse ends it.
        state->mListener->OnUniverseNews(state->mNews);
        if (state->mListComplete)
        {
            state->mStatus = RequestDone;
        }
    }
}

void GetUniverseListState::OnUniverse(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetUniverseListState* state = gUniverses;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    int32_t values[4] = {};
    uint8_t last = 0;
    // The fields lie end to end: texts at 36 and 164 (128 bytes each), a word at 292, a text at
    // 296 (256 bytes), then words from 552. The word at 552 goes into values[3], so the listener
    // receives it last, behind those at 556 and 560.
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 292, values[0]) ||
        !ReadAnswerWord(answer, size, 556, values[1]) || !ReadAnswerWord(answer, size, 560, values[2]) ||
        !ReadAnswerWord(answer, size, 552, values[3]) || !ReadAnswerByte(answer, size, kUniverseLast, last))
    {
        Malformed(*state, "universe", size);
        return;
    }
    state->mListComplete = last != 0;
    if (status != 0)
    {
        if (state->mListener)
        {
            state->MapServerStatus(status);
        }
        return;
    }
    if (!state->mListener)
    {
        return;
    }
    String name = ReadAnswerText(answer, size, 36, 128);
    const char* marker = std::strstr(name.GetText(), kMarker);
    // The result is kept as a bool because marker points into name's own buffer, which the
    // assignment below may replace. With the marker at position 5, the first five characters
    // remain as the name.
    const bool marked = marker != nullptr;
    if (marked)
    {
        name = String(name.GetText(), static_cast<int>(marker - name.GetText()));
    }
    state->mListener->OnUniverse(name, ReadAnswerText(answer, size, 296, 256), ReadAnswerText(answer, size, 164, 128),
                                 values[0], values[1], values[2], values[3], marked);
    // News and list may finish in either order; whichever callback sees both flags set ends the
    // request.
    if (state->mNewsComplete && state->mListComplete)
    {
        state->mStatus = RequestDone;
    }
}
