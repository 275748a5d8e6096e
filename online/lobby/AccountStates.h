#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"
#include "online/lobby/TalvexServerSettings.h"

// Registering, logging in to and deleting a lobby account, on the connection to the authentication server once the
// session exists. The newest instance of each class hears the answers. The records carry the password in the clear,
// as the server reads them: each is wiped as soon as it is sent, and neither the record nor the password is ever
// reported.

class AccountRegisterListener
{
public:
    virtual ~AccountRegisterListener() = default;
    virtual void OnAccountRegistered() = 0;
    virtual void OnAccountRegisterFailed() = 0;
};

class AccountDeleteListener
{
public:
    virtual ~AccountDeleteListener() = default;
    virtual void OnAccountDeleted() = 0;
    virtual void OnAccountDeleteFailed() = 0;
};

class AccountLoginListener
{
public:
    virtual ~AccountLoginListener() = default;
    // The lobby server to connect to next, and the account's id.
    virtual void OnLoggedIn(const Counted<TalvexServerSettings>& settings, int32_t accountId) = 0;
    virtual void OnLoginFailed(int32_t reason) = 0;
};

class AccountRegisterState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 5;
    static constexpr size_t kRecordBytes = 108;

    AccountRegisterState(const String& accountName, const String& password, AccountRegisterListener* listener);
    ~AccountRegisterState() override;

    void Start() override;
    void OnDone() override { mListener->OnAccountRegistered(); }
    void OnDenied() override { mListener->OnAccountRegisterFailed(); }
    void OnFailed() override { mListener->OnAccountRegisterFailed(); }
    void OnError() override { mListener->OnAccountRegisterFailed(); }
    void OnTimedOut() override { mListener->OnAccountRegisterFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    String mAccountName;
    String mPassword;
    AccountRegisterListener* mListener;
};

class AccountDeleteState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 0;
    static constexpr size_t kRecordBytes = 70;

    AccountDeleteState(const String& password, AccountDeleteListener* listener);
    ~AccountDeleteState() override;

    void Start() override;
    void OnDone() override { mListener->OnAccountDeleted(); }
    void OnDenied() override { mListener->OnAccountDeleteFailed(); }
    void OnFailed() override { mListener->OnAccountDeleteFailed(); }
    void OnError() override { mListener->OnAccountDeleteFailed(); }
    void OnTimedOut() override { mListener->OnAccountDeleteFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    String mPassword;
    AccountDeleteListener* mListener;
};

class AccountLoginState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 3;
    static constexpr size_t kRecordBytes = 102;
    static constexpr size_t kAnswerBytes = 196;

    AccountLoginState(const String& accountName, const String& password, AccountLoginListener* listener);
    ~AccountLoginState() override;

    void Start() override;
    void OnDone() override { mListener->OnLoggedIn(mSettings, mAccountId); }
    void OnError() override { mListener->OnLoginFailed(mReason); }
    void OnDenied() override { mListener->OnLoginFailed(0); }
    void OnFailed() override { mListener->OnLoginFailed(0); }
    void OnTimedOut() override { mListener->OnLoginFailed(0); }

    int32_t GetReason() const { return mReason; }
    int32_t GetAccountId() const { return mAccountId; }
    const Counted<TalvexServerSettings>& GetSettings() const { return mSettings; }

    // The reason a login answer's status gives (0 for a status of no reason of its own).
    static int32_t LoginReason(int32_t status);
    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    String mAccountName;
    String mPassword;
    Counted<TalvexServerSettings> mSettings;
    int32_t mReason = 0;
    int32_t mAccountId = 0;
    AccountLoginListener* mListener;
};
