-- The functions through which the lobby tells the online menus its results, shared by the sets "Online",
-- "IngameLobby" and "InGameNetworkError". Each keeps what the pages show (the configurations, universes, channels,
-- games and players) and writes one line of the transcript: the function's name and its arguments, an object shown
-- as "o". The pages read the lists; GetTranscript gives the lines so far.

transcript = ""
configs = {}
universes = {}
channels = {}
games = {}
players = {}
buddies = {}
chat = {}
news = {}
policy = ""

local function Note(name, ...)
    local parts = {}
    for i = 1, select("#", ...) do
        local value = select(i, ...)
        if type(value) == "userdata" or type(value) == "table" then
            value = "o"
        end
        parts[i] = tostring(value)
    end
    transcript = transcript .. name .. "(" .. table.concat(parts, ",") .. ")\n"
end

function GetTranscript()
    return transcript
end

-- The lump names of a game's options: one mode script and one level on the sample disc.
function GetModeScript(mode)
    Note("GetModeScript", mode)
    return "Domination"
end

function GetLevelFile(mode, level)
    Note("GetLevelFile", mode, level)
    return "Sample"
end

function GetMissionScript(mode, level)
    Note("GetMissionScript", mode, level)
    return "Sample"
end

function ClearNetworkConfigs() Note("ClearNetworkConfigs") configs = {} end
function AddNetworkConfig(name, device) Note("AddNetworkConfig", name, device) table.insert(configs, {name, device}) end
function SwitchToNetworkInit() Note("SwitchToNetworkInit") end
function SetPolicy(text) Note("SetPolicy", text) policy = text end
function ClearInvitationList() Note("ClearInvitationList") end
function ClearUniverses() Note("ClearUniverses") universes = {} end
function AddUniverse(name, address, description, a, b, c, d, news)
    Note("AddUniverse", name, address, description, a, b, c, d, news)
    table.insert(universes, name)
end
function SetUniverseListNews(text) Note("SetUniverseListNews", text) end
function ClearAllNews() Note("ClearAllNews") news = {} end
function AddDrovmarkNews(id, text, marked) Note("AddDrovmarkNews", id, text, marked) table.insert(news, text) end
function AddUniverseNews(id, text, marked) Note("AddUniverseNews", id, text, marked) table.insert(news, text) end
function NewsReceived() Note("NewsReceived") end
function AddChatChannel(id, name, players, limit, locked)
    Note("AddChatChannel", id, name, players, limit, locked)
    channels[id] = name
end
function UpdateChatChannel(id, name, players, limit, locked)
    Note("UpdateChatChannel", id, name, players, limit, locked)
    channels[id] = name
end
function RemoveChatChannel(id) Note("RemoveChatChannel", id) channels[id] = nil end
function ChannelsRetrieved() Note("ChannelsRetrieved") end
function ChatMessageCount(count) Note("ChatMessageCount", count) end
function ChatMessageReceived(from, text) Note("ChatMessageReceived", from, text) table.insert(chat, from .. ": " .. text) end
function SetGame(index, game) Note("SetGame", index, game) games[index + 1] = game end
function GamesFiltered(count) Note("GamesFiltered", count) end
function UpdateGameInfoSucceeded(index, game) Note("UpdateGameInfoSucceeded", index, game) end
function UpdateGameInfoFailed(index, game) Note("UpdateGameInfoFailed", index, game) end
function SetGamePlayer(index, player) Note("SetGamePlayer", index, player) end
function RetrieveGamePlayersSucceeded(count) Note("RetrieveGamePlayersSucceeded", count) end
function RetrieveGamePlayersFailed(index) Note("RetrieveGamePlayersFailed", index) end
function AddLobbyPlayer(player, ...) Note("AddLobbyPlayer", player, ...) table.insert(players, player) end
function UpdateLobbyPlayer(player, shown) Note("UpdateLobbyPlayer", player, shown) end
function RemoveLobbyPlayer(player) Note("RemoveLobbyPlayer", player) end
function RetrievePlayersSucceeded() Note("RetrievePlayersSucceeded") end
function AddToBuddyListRequest(player) Note("AddToBuddyListRequest", player) end
function AddBuddy(player) Note("AddBuddy", player) table.insert(buddies, player) end
function UpdateBuddy(player) Note("UpdateBuddy", player) end
function RemoveBuddy(player) Note("RemoveBuddy", player) end
function OnlineBuddy(player) Note("OnlineBuddy", player) end
function OfflineBuddy(player) Note("OfflineBuddy", player) end
function GameInvitationReceived(player) Note("GameInvitationReceived", player) end

-- The pages' common frame: the set's typeface, a title and a line of controls.
function Page(title, controls)
    menu:SetTextFormat(typeface, 0, 0)
    menu:AddText(56, 24, 400, 32, "<header>" .. title .. "</header>")
    menu:AddText(56, 400, 400, 24, "<controls>" .. controls .. "</controls>")
end

finished = false

function IsFinished()
    return finished
end
