-- The "IngameLobby" menu set, over a game in progress: the lobby's players (triangle lists them again); start goes
-- back to the game.

function OnInit()
    -- The lobby's messages and the panels' answers: no level has loaded them when the menus start the game online.
    gLocalizer:LoadStrings("Online")
    gLocalizer:LoadStrings("Conditions")
    menu = ceFindObject("ZORMenu")
    typeface = menu:FindTypeface("Online")
    menu:SwitchToMenu("Lobby", false)
end

function LobbyInit()
    Page("$Online.MenuLobby", "<buttonimage name=triangle> $Online.Players")
end

function LobbyEntry()
    players = {}
    gStateMachine:ListLobbyPlayers(false)
end

function LobbyUpdate()
    if menu:IsPressed(11) then
        players = {}
        gStateMachine:ListLobbyPlayers(false)
    end
    if menu:IsPressed(6) then
        finished = true
    end
end
