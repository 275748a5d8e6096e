/*
 * Runs the account side of the lobby as blocking sequences: login, registration, logout and
 * account deletion hand network states to RunPending one after another and read LobbyProgress
 * afterwards to choose the next step or a message. The handlers in the second half take the
 * answers of those states and pass result codes to WriteLobbyResult. mServerSettings carries the
 * address between steps: first the host given by the caller, then the server named by the login
 * answer. A completed login leaves a buddy manager attached, which OnMenuFrameLobby updates and
 * SetLogoutAccountState takes down.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "core/script/CoreScript.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "online/lobby/ChatStates.h"
#include "online/lobby/PlayerStates.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/session/NetAddress.h"
#include "online/session/OnlineBuild.h"
#include "ui/menu/DialogBox.h"

#include <cstring>
#include <memory>

namespace
{

// The world id of a server's connection record, where the lobby server's record names its channel.
constexpr size_t kRecordWorldIdOffset = 52;

// Codes without a case of their own, kLoginFailed among them, share the general text.
// LoginOrRegister handles kLoginNoAccount itself before it comes here.
const char* GetLoginFailureText(int32_t progress)
{
    switch (progress)
    {
        case LobbyCode::kLoginBadPassword:
            return "$Online.InvalidPassword";
        case LobbyCode::kLoginAccountBanned:
            return "$Online.AccountBanned";
        case LobbyCode::kLoginMachineBanned:
            return "$Online.MachineBanned";
        case LobbyCode::kLoginAlreadyIn:
            return "$Online.AlreadyLoggedIn";
        default:
            return "$Online.LoginFailed";
    }
}

} // namespace

// Makes mServerSettings ready for a ConnectState. A host that ParseAddressAndPort accepts is
// stored as it stands; any other goes through a blocking lookup. True means that the lookup was
// not needed or was answered.
bool NetworkStateMachineToMenuInterface::SetServerAddress(const String& host, int32_t port)
{
    // The new object must be in place before the lookup starts, because OnHostResolved writes the
    // address into it and stores nothing when there is none.
    mServerSettings.Reset(new TalvexServerSettings());
    mServerSettings->SetPort(port);
    NetAddress parsed;
    // What counts here is whether the text parses; the parsed value itself is not used further.
    if (ParseAddressAndPort(parsed, host.GetText()))
    {
        mServerSettings->SetHostName(host);
        return true;
    }
    RunPending(LobbyCode::kLookupPending, std::make_unique<ResolveHostState>(host, this));
    // Comparing with the success code makes a lookup that ended without an answer count as failed
    // too.
    return LobbyProgress == LobbyCode::kLookupResolved;
}

// Asks through the shared dialog and blocks until a key is chosen. Anything but the confirm key
// gives false, including a host that stops running while the question is open.
bool NetworkStateMachineToMenuInterface::AskYesNo(const String& text, const char* yes, const char* no)
{
    DialogBox& dialog = GetDialog();
    // The dialog is shared, so a result left by an earlier question would end the loop below
    // before the player could answer.
    dialog.mResult = DialogBox::kNoResult;
    dialog.mDone = false;
    dialog.SetText(text);
    dialog.AddControl(kKeyConfirm, String(yes));
    dialog.AddControl(kKeyCancel, String(no));
    ShowLobbyDialog();
    while (dialog.mResult == DialogBox::kNoResult && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    // Just the two controls added above go. The dialog itself stays up, so the caller can show its
    // next text in it or hide it.
    dialog.RemoveControl(kKeyConfirm);
    dialog.RemoveControl(kKeyCancel);
    return dialog.mResult == kKeyConfirm;
}

// Gives null when there is no application, no play info, or when the statistics of player 0 are of
// another type, so callers have to test the result.
OnlinePlayerStats* NetworkStateMachineToMenuInterface::GetLocalPlayerStats()
{
    GameSystem* application = GetApplication();
    GamePlayInfo* info = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    return info != nullptr ? RttiCast<OnlinePlayerStats>(info->GetPlayerStatistics(0)) : nullptr;
}

// Puts the account's name and id on player 0. It must run after the login, because mOwnAccountId
// gets its value in OnLoggedIn.
void NetworkStateMachineToMenuInterface::SetLocalIdentity(const String& accountName)
{
    GameSystem* application = GetApplication();
    if (GamePlayInfo* info = application != nullptr ? application->GetGamePlayInfo() : nullptr)
    {
        info->SetPlayerName(0, accountName);
    }
    OnlinePlayerStats* stats = GetLocalPlayerStats();
    // The name in the play info is already set at this point; a missing record skips just the id
    // and the query for the player's details.
    if (stats == nullptr)
    {
        return;
    }
    stats->mPlayerId = mOwnAccountId;
    stats->SetPlayerName(accountName);
    // The query is queued and not waited for, so the state takes a counted reference that keeps
    // the record alive until it is done.
    GetMachine().AddState(std::make_unique<GetPlayerInfoState>(Counted<OnlinePlayerStats>(stats), nullptr));
}

// Logs in on the authentication server, then moves to the lobby server that the login answer
// names, and finally loads the buddy list. False means that the sequence stopped early and the
// dialog is closed. The order matters: a session needs the connection, the login needs the
// session, and the second connect needs the address from the login.
bool NetworkStateMachineToMenuInterface::SetLoginAccountState(const String& host, int32_t port,
                                                              const String& accountName, const String& password,
                                                              bool creationRefused)
{
    EnablePopUps(false);
    if (!SetServerAddress(host, port))
    {
        (void)LobbyMessageBox(String("$Online.RequestingUniversesTitle"),
                              String("$Online.ConnnectToAuthenticationServerFailed"), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    const String title("$Online.LoggingIn");
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(title);
    dialog.SetText(String("$Online.Connecting"));
    ShowLobbyDialog();
    // Each failure shows its message; the road then ends with the dialog closed.
    auto fail = [this, &title](const char* text)
    {
        // A null text means that the message has been shown already, either by the step itself or
        // by LoginOrRegister.
        if (text != nullptr)
        {
            (void)LobbyMessageBox(title, String(text), kButtonOk);
        }
        HideLobbyDialog();
        return false;
    };

    RunPending(LobbyCode::kAuthConnectPending, std::make_unique<ConnectState>(mServerSettings, this));
    if (LobbyProgress != LobbyCode::kAuthConnected)
    {
        return fail("$Online.FailedToConnect");
    }
    dialog.SetText(String("$Online.Authenticating"));
    RunPending(LobbyCode::kSessionPending, std::make_unique<CreateSessionState>(this));
    if (LobbyProgress != LobbyCode::kSessionCreated)
    {
        (void)LobbyMessageBox(title, String("$Online.CreateSessionFailed"), kButtonOk);
        // There is no session to end yet, so closing the connection is enough. The failures
        // further down go through LogoutAndDisconnect instead.
        RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
        return fail(nullptr);
    }
    // The login names the server to use next.
    mServerSettings = nullptr;
    // Both ids are kept as text entries and converted to numbers here, as
    // SetRequestingUniversesState does for its list.
    const int32_t languageId = GetOnlineText(String("TalvexLanguageId")).ToInt();
    const int32_t encodingId = GetOnlineText(String("TalvexEncodingId")).ToInt();
    RunPending(LobbyCode::kLocalizationPending, std::make_unique<SetLocalizationState>(languageId, encodingId, this));
    if (LobbyProgress != LobbyCode::kLocalizationDone)
    {
        (void)LobbyMessageBox(title, String("$Online.SetLocalizationFailed"), kButtonOk);
        LogoutAndDisconnect();
        return fail(nullptr);
    }
    // A false return has already shown its message, ended the session and closed the connection,
    // so nothing of that is repeated here.
    if (!LoginOrRegister(accountName, password, creationRefused))
    {
        return fail(nullptr);
    }
    RunPending(LobbyCode::kPolicyPending, std::make_unique<GetPolicyState>(this));
    // This compares with the failure code, where the steps before it compare with success: any
    // outcome other than kPolicyFailed carries on.
    if (LobbyProgress == LobbyCode::kPolicyFailed)
    {
        (void)LobbyMessageBox(title, String("$Online.RetrievePoliciesFailed"), kButtonOk);
        LogoutAndDisconnect();
        return fail(nullptr);
    }
    // OnLoggedIn has put a new address into mServerSettings, so the same kind of ConnectState now
    // leads to the lobby server. The authentication connection is closed before that.
    RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
    RunPending(LobbyCode::kLobbyConnectPending, std::make_unique<ConnectState>(mServerSettings, this));
    if (LobbyProgress == LobbyCode::kLobbyConnectFailed)
    {
        return fail("$Online.CouldNotConnectToChatChannel");
    }
    RunPending(LobbyCode::kLobbyOptionsPending, std::make_unique<LobbyOptionsState>(this));
    SetLocalIdentity(accountName);

    // The buddy list is loaded by a manager that needs repeated updates, so the wait is written
    // out here instead of using RunPending. The pending code is set before the manager exists, so
    // that a result written early is not overwritten.
    LobbyProgress = LobbyCode::kBuddyListPending;
    mBuddyManager.Reset(new BuddyListManager(GetMachine()));
    mBuddyManager->SetListener(this);
    // From here on OnMenuFrameLobby also updates the manager, which keeps it running after this
    // method has returned.
    mBuddyManagerAttached = true;
    while (LobbyProgress == LobbyCode::kBuddyListPending && IsHostRunning())
    {
        mBuddyManager->Update(true);
        PumpLobbyFrame();
    }
    ClearLobbyChatQueueA();
    // -1 stands for no known channel and stays when there are no server settings to read one from.
    mCurrentChannelId = -1;
    if (mServerSettings)
    {
        // The id is the four bytes from offset 52 of the raw record, 52 to 55. Copying them avoids
        // reading an int32_t through a pointer that may not be aligned for it.
        std::memcpy(&mCurrentChannelId, mServerSettings->GetRecord() + kRecordWorldIdOffset, sizeof(int32_t));
    }
    GetMachine().AddState(std::make_unique<UpdatePlayerStatusState>(1));
    HideLobbyDialog();
    return true;
}

// Tries the login and, for an unknown name, offers to create the account. For example, a first
// login answered with kLoginNoAccount, a yes and a completed registration lead to a second login,
// and its success returns true. When it returns false, the message has been shown and the session
// and connection are closed.
bool NetworkStateMachineToMenuInterface::LoginOrRegister(const String& accountName, const String& password,
                                                         bool creationRefused)
{
    const String title("$Online.LoggingIn");
    auto fail = [this, &title](const char* text)
    {
        // The session and connection are closed before the message appears, unlike in
        // SetLoginAccountState, where the messages come first.
        LogoutAndDisconnect();
        (void)LobbyMessageBox(title, String(text), kButtonOk);
        return false;
    };
    for (;;)
    {
        RunPending(LobbyCode::kLoginPending, std::make_unique<AccountLoginState>(accountName, password, this));
        if (LobbyProgress == LobbyCode::kLoggedIn)
        {
            return true;
        }
        // An unknown account is the one failure that can be mended here; a wrong password, a ban
        // or a wait without an answer ends the attempt.
        if (LobbyProgress != LobbyCode::kLoginNoAccount)
        {
            return fail(GetLoginFailureText(LobbyProgress));
        }
        // Tested before the question, so the player is not offered an account that may not be
        // created.
        if (creationRefused)
        {
            return fail("$Online.AccountNotFoundAndCreateNotAllowed");
        }
        if (!AskYesNo(String("$Online.CreateAccount$"), "$Conditions.Yes$", "$Conditions.No$"))
        {
            return fail("$Online.AccountNotFound");
        }
        GetDialog().SetText(String("$Online.CreatingAccount$"));
        RunPending(LobbyCode::kRegisterPending, std::make_unique<AccountRegisterState>(accountName, password, this));
        // Registering does not log in, so success goes round the loop to a new login with the same
        // name and password. A host that has stopped counts as a failed registration, whatever
        // code was left.
        if (LobbyProgress == LobbyCode::kRegisterFailed || !IsHostRunning())
        {
            return fail("$Online.AccountRegFailed");
        }
    }
}

// The session ends first, while there is still a connection to send the request over. Neither
// result is checked, so the disconnect runs even when ending the session failed.
void NetworkStateMachineToMenuInterface::LogoutAndDisconnect()
{
    RunPending(LobbyCode::kSessionEndPending, std::make_unique<EndSessionState>(this));
    RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
}

// With ask set, the player can decline, which is the one way to get false, and the dialog is
// hidden at the end. Without it, the logout starts at once and the dialog is left to the caller.
bool NetworkStateMachineToMenuInterface::SetLogoutAccountState(bool ask)
{
    GetDialog().SetHeader(String("$Online.LoggingOutTitle"));
    if (ask && !AskYesNo(String("$Online.DoYouWantToLogOut"), "$Conditions.Yes$", "$Conditions.No$"))
    {
        HideLobbyDialog();
        return false;
    }
    ClearNotices();
    // The flag goes down first, so OnMenuFrameLobby leaves the manager alone while the logout
    // waits for its answers.
    mBuddyManagerAttached = false;
    EnablePopUps(false);
    if (mBuddyManager)
    {
        mBuddyManager->Clear();
    }
    GetDialog().SetText(String("$Online.LoggingOutText"));
    LogoutAndDisconnect();
    if (ask)
    {
        HideLobbyDialog();
    }
    CallMenuFunction(MenuScriptFunction::kClearInvitationList);
    if (mBuddyManager)
    {
        // If something else still holds a reference to the manager, it can no longer call back
        // into this object.
        mBuddyManager->SetListener(nullptr);
    }
    mBuddyManager = nullptr;
    // With the old id left in place, SetJoinChannelState would take a request for that channel as
    // already fulfilled and return without joining.
    mCurrentChannelId = -1;
    return true;
}

// Asks for confirmation, then logs in with the given name and password and deletes the account.
// True means that the account no longer exists, so an unknown name counts as success. AskYesNo
// does not fit here, because it would block before the address lookup could start.
bool NetworkStateMachineToMenuInterface::SetDeleteAccountState(const String& host, int32_t port,
                                                               const String& accountName, const String& password)
{
    const String title("$Online.DeletingAccountTitle");
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(title);
    dialog.SetText(String("$Online.DeletingAccountText"));
    dialog.ClearControls();
    dialog.AddControl(kKeyConfirm, String("$Conditions.Yes"));
    dialog.AddControl(kKeyCancel, String("$Conditions.No"));
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    ShowLobbyDialog();
    // The lookup runs while the question is on screen.
    if (!SetServerAddress(host, port))
    {
        // The question is withdrawn, since there is no server on which a yes could be carried out.
        dialog.ClearControls();
        const char* text = kOnlineAlternateBuild ? "$Online.ConnectToUniverseInformationServerFailed"
                                                 : "$Online.ConnnectToAuthenticationServerFailed";
        (void)LobbyMessageBox(title, String(text), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    // An answer given during the lookup is already in mResult, and then the loop ends without
    // pumping a frame.
    while (dialog.mResult == DialogBox::kNoResult && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    dialog.RemoveControl(kKeyConfirm);
    dialog.RemoveControl(kKeyCancel);
    // A cancel and a host that stopped without an answer both end here. No connection has been
    // opened yet, so hiding the dialog is all the cleanup needed.
    if (dialog.mResult != kKeyConfirm)
    {
        HideLobbyDialog();
        return false;
    }
    dialog.mResult = DialogBox::kNoResult;
    dialog.SetText(String("$Online.Connecting"));
    RunPending(LobbyCode::kAuthConnectPending, std::make_unique<ConnectState>(mServerSettings, this));
    if (LobbyProgress != LobbyCode::kAuthConnected)
    {
        (void)LobbyMessageBox(title, String("$Online.FailedToConnect"), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    // The connection is open from here on, so the failures below do not return early but run on to
    // the disconnect at the end.
    bool result = false;
    RunPending(LobbyCode::kSessionPending, std::make_unique<CreateSessionState>(this));
    // Kept in a variable because the later waits write their own codes to LobbyProgress.
    const bool sessionCreated = LobbyProgress == LobbyCode::kSessionCreated;
    if (!sessionCreated)
    {
        (void)LobbyMessageBox(title, String("$Online.CreateSessionFailed"), kButtonOk);
    }
    else
    {
        // AccountDeleteState takes the password but no account name, which is why the login has to
        // come first.
        RunPending(LobbyCode::kLoginPending, std::make_unique<AccountLoginState>(accountName, password, this));
        const char* text = nullptr;
        switch (LobbyProgress)
        {
            case LobbyCode::kLoggedIn:
                RunPending(LobbyCode::kDeletePending, std::make_unique<AccountDeleteState>(password, this));
                result = LobbyProgress == LobbyCode::kDeleted;
                text = result ? "$Online.AccountDeletedSuccessfully" : "$Online.FailedToDeleteAccount";
                break;
            case LobbyCode::kLoginNoAccount:
                // Nothing left to delete.
                text = "$Online.AccountDoesNotExist";
                result = true;
                break;
            case LobbyCode::kLoginBadPassword:
            case LobbyCode::kLoginAccountBanned:
            case LobbyCode::kLoginMachineBanned:
            case LobbyCode::kLoginAlreadyIn:
            case LobbyCode::kLoginFailed:
                text = GetLoginFailureText(LobbyProgress);
                break;
            // A wait that ended without one of the codes above leaves the text null: no message is
            // shown, and the result stays false.
            default:
                break;
        }
        if (text != nullptr)
        {
            (void)LobbyMessageBox(title, String(text), kButtonOk);
        }
        dialog.SetText(String("Closing the session"));
        RunPending(LobbyCode::kSessionEndPending, std::make_unique<EndSessionState>(this));
    }
    dialog.SetText(String("Closing the connection"));
    RunPending(LobbyCode::kDisconnectPending, std::make_unique<DisconnectState>(this));
    HideLobbyDialog();
    return result;
}

// The address is stored when WriteLobbyResult accepts the code and the settings still exist; a
// refused answer leaves the host name as it was.
void NetworkStateMachineToMenuInterface::OnHostResolved(const String& address)
{
    if (WriteLobbyResult(LobbyCode::kLookupResolved) && mServerSettings)
    {
        mServerSettings->SetHostName(address);
    }
}

void NetworkStateMachineToMenuInterface::OnResolveHostFailed()
{
    (void)WriteLobbyResult(LobbyCode::kLookupFailed);
}

// Relies on WriteLobbyResult returning false for a code that does not fit the running wait: the
// chain then tries the next code and stops at the first one accepted.
void NetworkStateMachineToMenuInterface::OnConnected()
{
    // The one connect answer ends whichever of the three connect waits runs.
    (void)(WriteLobbyResult(LobbyCode::kUniverseConnected) || WriteLobbyResult(LobbyCode::kAuthConnected) ||
           WriteLobbyResult(LobbyCode::kLobbyConnected));
}

void NetworkStateMachineToMenuInterface::OnConnectFailed()
{
    (void)(WriteLobbyResult(LobbyCode::kUniverseConnectFailed) || WriteLobbyResult(LobbyCode::kAuthConnectFailed) ||
           WriteLobbyResult(LobbyCode::kLobbyConnectFailed));
}

void NetworkStateMachineToMenuInterface::OnDisconnected()
{
    (void)WriteLobbyResult(LobbyCode::kDisconnected);
}

void NetworkStateMachineToMenuInterface::OnSessionCreated()
{
    (void)WriteLobbyResult(LobbyCode::kSessionCreated);
}

void NetworkStateMachineToMenuInterface::OnCreateSessionFailed()
{
    (void)WriteLobbyResult(LobbyCode::kSessionFailed);
}

void NetworkStateMachineToMenuInterface::OnLocalizationSet()
{
    (void)WriteLobbyResult(LobbyCode::kLocalizationDone);
}

void NetworkStateMachineToMenuInterface::OnSetLocalizationFailed()
{
    (void)WriteLobbyResult(LobbyCode::kLocalizationFailed);
}

// The script gets the text before the result is written, so the menu has the policy by the time
// the login goes on. Without a script the text is dropped, but the wait still ends.
void NetworkStateMachineToMenuInterface::OnPolicy(const String& text)
{
    // The server's text reaches the menu as plain characters.
    if (mScript != nullptr)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(MenuScriptFunction::kSetPolicy, "s",
                                                         EscapeMenuText(text).GetText());
    }
    (void)WriteLobbyResult(LobbyCode::kPolicyReceived);
}

void NetworkStateMachineToMenuInterface::OnPolicyFailed()
{
    (void)WriteLobbyResult(LobbyCode::kPolicyFailed);
}

void NetworkStateMachineToMenuInterface::OnSessionEnded()
{
    (void)WriteLobbyResult(LobbyCode::kSessionEnded);
}

void NetworkStateMachineToMenuInterface::OnEndSessionFailed()
{
    (void)WriteLobbyResult(LobbyCode::kSessionEndFailed);
}

// Address and account id are stored before the result is written, because the code that waits for
// kLoggedIn goes on to use both.
void NetworkStateMachineToMenuInterface::OnLoggedIn(const Counted<TalvexServerSettings>& settings, int32_t accountId)
{
    mServerSettings = settings;
    mOwnAccountId = accountId;
    (void)WriteLobbyResult(LobbyCode::kLoggedIn);
}

// The server's reason becomes a LobbyCode here, since LoginOrRegister and SetDeleteAccountState
// choose their next step by that code.
void NetworkStateMachineToMenuInterface::OnLoginFailed(int32_t reason)
{
    (void)WriteLobbyResult(GetLoginFailure(reason));
}

void NetworkStateMachineToMenuInterface::OnAccountRegistered()
{
    (void)WriteLobbyResult(LobbyCode::kRegistered);
}

void NetworkStateMachineToMenuInterface::OnAccountRegisterFailed()
{
    (void)WriteLobbyResult(LobbyCode::kRegisterFailed);
}

void NetworkStateMachineToMenuInterface::OnAccountDeleted()
{
    (void)WriteLobbyResult(LobbyCode::kDeleted);
}

void NetworkStateMachineToMenuInterface::OnAccountDeleteFailed()
{
    (void)WriteLobbyResult(LobbyCode::kDeleteFailed);
}

void NetworkStateMachineToMenuInterface::OnLobbyOptionsSet()
{
    (void)WriteLobbyResult(LobbyCode::kLobbyOptionsDone);
}

void NetworkStateMachineToMenuInterface::OnLobbyOptionsFailed()
{
    (void)WriteLobbyResult(LobbyCode::kLobbyOptionsFailed);
}

void NetworkStateMachineToMenuInterface::OnMenuFrameLobby()
{
    // Both tests are needed: during a logout the manager still exists while the flag is already
    // down.
    if (mBuddyManagerAttached && mBuddyManager)
    {
        mBuddyManager->Update(true);
    }
    String message;
    // Takes at most one message a frame. An unset source is skipped, and an empty message is not
    // queued.
    if (mSystemMessageSource && mSystemMessageSource(message) && message.GetLength() > 0)
    {
        QueueSystemMessage(message);
    }
}
