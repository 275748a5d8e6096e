-- The "Online" menu set: log in (creating the account when asked), the universes, the lobby's channel with its games
-- and players, creating and joining a game.
--
-- "Showfloor_ORVO_PRESENTS" (the first menu): square types the account's name, triangle its password on the on-screen
-- keyboard; cross lists the universes of the server named by gGlobals "LOBBY_HOST" and "LOBBY_PORT" (127.0.0.1 and
-- 3100 unless set) and logs in, bringing the adaptor up first on the first configuration unless gGlobals
-- "NETWORK_READY" says it is up; start ends the set.
-- "SM_CHAT_CHANNEL" (the lobby): cross lists the games and joins the first, square creates a game, triangle lists
-- the players, start logs out and goes back.
-- The password stays in its field until the login has been asked for, and is cleared then.

function OnInit()
    -- The lobby's messages and the panels' answers: no level has loaded them when the menus start the game online.
    gLocalizer:LoadStrings("Online")
    gLocalizer:LoadStrings("Conditions")
    menu = ceFindObject("ZORMenu")
    typeface = menu:FindTypeface("Online")
    local first = gGlobals:GetString("FIRST_MENU")
    if first == "" then
        first = "Showfloor_ORVO_PRESENTS"
    end
    menu:SwitchToMenu(first, false)
end

local function Setting(name, fallback)
    local value = gGlobals:GetString(name)
    if value == "" then
        return fallback
    end
    return value
end

local function BringNetworkUp()
    if gGlobals:GetInt("NETWORK_READY") ~= 0 then
        return true
    end
    if not gStateMachine:SetListNetworkConfigsState() or configs[1] == nil then
        return false
    end
    if not gStateMachine:SetNetworkInitAdapterState(configs[1][1], configs[1][2]) then
        return false
    end
    gGlobals:SetInt("NETWORK_READY", 1)
    return true
end

function Showfloor_ORVO_PRESENTSInit()
    Page("$Online.MenuLogin", "$Online.MenuLoginPrompt")
    menu:SetTextFormat(typeface, -1, 0)
    nameField = menu:AddTextField(136, 120, 240, 24, "Name")
    nameField:SetInputMode(1)
    passwordField = menu:AddTextField(136, 160, 240, 24, "Password")
    passwordField:SetInputMode(1)
    passwordField:SetHiddenContent(true, "*")
end

function Showfloor_ORVO_PRESENTSUpdate()
    if menu:IsPressed(9) then
        nameField:DoInput(0, 0, 1)
    end
    if menu:IsPressed(11) then
        passwordField:DoInput(0, 0, 1)
    end
    if menu:IsPressed(6) then
        finished = true
    end
    if menu:IsPressed(8) and nameField:GetText() ~= "" then
        local host = Setting("LOBBY_HOST", "127.0.0.1")
        local port = tonumber(Setting("LOBBY_PORT", "3100")) or 3100
        if BringNetworkUp() and gStateMachine:SetRequestingUniversesState(host, port) then
            local password = passwordField:GetText()
            passwordField:SetText("")
            if gStateMachine:SetLoginAccountState(host, port, nameField:GetText(), password, false) then
                gStateMachine:EnablePopUps(true)
                menu:SwitchToMenu("SM_CHAT_CHANNEL", true)
            end
        end
    end
end

function SM_CHAT_CHANNELInit()
    Page("$Online.MenuLobby", "$Online.MenuCreateGame")
end

function SM_CHAT_CHANNELEntry()
    gStateMachine:SetUpdateChannelsState()
end

function SM_CHAT_CHANNELUpdate()
    if menu:IsPressed(8) then
        games = {}
        if gStateMachine:SetRequestGameListState(0, 20) and games[1] ~= nil then
            gStateMachine:SetJoinGameState(games[1])
        end
    end
    if menu:IsPressed(9) then
        local game = gStateMachine:CreateGameSettings()
        game:SetAttribute("Name", "Sample game")
        game:SetAttribute("Bots", 2)
        if gStateMachine:SetCreateGameState(game) then
            finished = true
        end
    end
    if menu:IsPressed(11) then
        players = {}
        gStateMachine:ListLobbyPlayers(false)
    end
    if menu:IsPressed(6) then
        gStateMachine:SetLogoutAccountState(true)
        menu:ReturnToPreviousMenu()
    end
end
