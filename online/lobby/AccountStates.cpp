/*
 * Sends the register, delete and login requests as packed byte records and turns the answers into
 * a request status. Start builds and sends the record and sets RequestPending once the send is
 * accepted. The answer callback is static, so it finds its object through the global pointer of
 * its class, and an answer that finds null there is dropped. Registering and deleting leave the
 * answer to TakeStatusAnswer, while login reads its own to take out the server block and account
 * id.
 */
#include "online/lobby/AccountStates.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"

#include <string.h>

#include <cstring>

namespace
{

AccountRegisterState* gRegister = nullptr;
AccountDeleteState* gDelete = nullptr;
AccountLoginState* gLogin = nullptr;

// Width of every text field, on which the offsets in the Start methods and the record sizes
// depend. In the register record the name fills bytes 44 to 75 and the password 76 to 107, which
// ends exactly at kRecordBytes, 108.
constexpr size_t kTextBytes = 32;
constexpr size_t kLoginAccountOffset = 28;
constexpr size_t kLoginBlockOffset = 40;

void PutText(uint8_t* record, size_t offset, const String& text)
{
    PutRecordText(record, offset, kTextBytes, text.GetText());
}

} // namespace

AccountRegisterState::AccountRegisterState(const String& accountName, const String& password,
                                           AccountRegisterListener* listener)
    : mAccountName(accountName), mPassword(password), mListener(listener)
{
    gRegister = this;
}

AccountRegisterState::~AccountRegisterState()
{
    gRegister = nullptr;
}

void AccountRegisterState::Start()
{
    Touch();
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    const int32_t one = 1;
    std::memcpy(record + 40, &one, sizeof one);
    PutText(record, 44, mAccountName);
    PutText(record, 76, mPassword);
    const int32_t result = TalvexAccountRegister(record, &AccountRegisterState::OnAnswer);
    // A compiler may drop a plain memset of a local that is not read again, but not this call. It
    // comes before the result is tested, so a refused send wipes the password too.
    explicit_bzero(record, sizeof record);
    if (MapKitResult(result))
    {
        mStatus = RequestPending;
    }
}

void AccountRegisterState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gRegister)
    {
        gRegister->TakeStatusAnswer(connection, size, answer, false);
    }
}

AccountDeleteState::AccountDeleteState(const String& password, AccountDeleteListener* listener)
    : mPassword(password), mListener(listener)
{
    gDelete = this;
}

AccountDeleteState::~AccountDeleteState()
{
    gDelete = nullptr;
}

void AccountDeleteState::Start()
{
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutText(record, 38, mPassword);
    const int32_t result = TalvexAccountDelete(record, &AccountDeleteState::OnAnswer);
    explicit_bzero(record, sizeof record);
    if (MapKitResult(result))
    {
        mStatus = RequestPending;
    }
}

void AccountDeleteState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gDelete)
    {
        gDelete->TakeStatusAnswer(connection, size, answer, false);
    }
}

AccountLoginState::AccountLoginState(const String& accountName, const String& password, AccountLoginListener* listener)
    : mAccountName(accountName), mPassword(password), mListener(listener)
{
    gLogin = this;
}

AccountLoginState::~AccountLoginState()
{
    gLogin = nullptr;
}

void AccountLoginState::Start()
{
    Touch();
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutText(record, 38, mAccountName);
    PutText(record, 70, mPassword);
    const int32_t result = TalvexAccountLogin(record, &AccountLoginState::OnAnswer);
    explicit_bzero(record, sizeof record);
    if (MapKitResult(result))
    {
        mStatus = RequestPending;
    }
}

int32_t AccountLoginState::LoginReason(int32_t status)
{
    // OnError passes this number to the listener. A denial, a plain failure and a timeout report 0
    // as well, so 0 does not tell them apart.
    switch (status)
    {
        case -998:
            return 1;
        case -978:
            return 2;
        case -953:
            return 3;
        case -952:
            return 4;
        case -997:
            return 5;
        case -995:
            return 6;
        default:
            return 0;
    }
}

void AccountLoginState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    AccountLoginState* state = gLogin;
    // An answer that does not match leaves mStatus untouched, so the state goes on waiting.
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    if (!ReadAnswerStatus(answer, size, status))
    {
        ReportUnder("online", "A login answer of %d bytes is too short for its status", size);
        state->mStatus = RequestError;
        return;
    }
    if (status == 0)
    {
        // The full length is required only for status 0, as other answers are read no further than
        // their status.
        if (size < static_cast<int32_t>(kAnswerBytes))
        {
            ReportUnder("online", "A login answer of %d bytes is too short for its server block", size);
            state->mStatus = RequestError;
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(answer);
        SendCreateCallback callback(nullptr);
        state->mSettings.Reset(static_cast<TalvexServerSettings*>(
            ClassRegistry::CreateObject(&TalvexServerSettings::StaticClassDescriptor, callback)));
        if (state->mSettings)
        {
            state->mSettings->CopyServerRecord(bytes + kLoginBlockOffset);
        }
        std::memcpy(&state->mAccountId, bytes + kLoginAccountOffset, sizeof state->mAccountId);
        // Set after the settings and the account id, because OnDone hands both to the listener.
        state->mStatus = RequestDone;
        return;
    }
    // A listed code fails the login with its reason, -997 too, which the server's table would count as done.
    state->MapServerStatus(status);
    // Has to follow MapServerStatus, whose outcome it overrides: -953 gives reason 3 and
    // RequestError, while an unlisted code gives 0 and keeps the mapped status.
    state->mReason = LoginReason(status);
    if (state->mReason != 0)
    {
        state->mStatus = RequestError;
    }
}
