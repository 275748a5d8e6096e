-- The sample disc's mission of the level "Objects": it traces each of its level callbacks into the result text, makes
-- the player "Runner" at "RoomStart" and, in its first update, plays the cut scene "Cutscene.DoorOpen" with the
-- players frozen. It traces the scene's start and end ("M:CutScene:Play;", "M:CutScene:Over;"), the timers the
-- scene's script starts ("M:Timer:DoorTimer;", "M:Timer:GateTimer;", once each, in the update that first sees them
-- running), and each "Trigger_Up" and "Trigger_Down" of the level's triggers with the trigger's name.
TRUE = 1
FALSE = nil

local cutScenes = nil
local playing = false
local timersSeen = {}

local function Trace(text)
    gGameInterface:SetResultText(gGameInterface:GetResultText() .. text)
end

function OnIntro()
    Trace("M:OnIntro;")
end

function OnLoad()
    Trace("M:OnLoad;")
end

function OnInitialize()
    Trace("M:OnInitialize;")
    gGamePlayInfo:SetNrOfPlayers(1)
    gGamePlayInfo:SetPlayerJoystick(0, 0)
    gGameInterface:CreatePlayer(0, "Runner", "Runner", "UCF", "RoomStart")
end

function OnCheckPoint(name, checkpoint)
    Trace("M:OnCheckPoint:" .. name .. ";")
end

local function TraceTimers()
    for _, name in ipairs({"DoorTimer", "GateTimer"}) do
        local timer = ceFindObject(name)
        if not timersSeen[name] and timer ~= nil and timer:IsRunning() then
            timersSeen[name] = true
            Trace("M:Timer:" .. name .. ";")
        end
    end
end

function OnUpdate()
    if cutScenes == nil then
        cutScenes = ceFindObject("CutSceneInterface")
        cutScenes:DisablePlayerController(TRUE)
        cutScenes:Play("Cutscene.DoorOpen")
        playing = true
        Trace("M:CutScene:Play;")
    elseif playing and not cutScenes:IsPlaying() then
        playing = false
        Trace("M:CutScene:Over;")
    end
    TraceTimers()
    for i = 0, gMsgQueue:GetMessageCount() - 1 do
        local message = gMsgQueue:GetMessage(i)
        local id = message:GetID()
        if id == "Trigger_Up" or id == "Trigger_Down" then
            Trace("M:" .. id .. ":" .. message:GetSenderName() .. ";")
        end
    end
end

function OnFinish()
    Trace("M:OnFinish;")
end

function OnOutro()
    Trace("M:OnOutro;")
end

function GetLevelIndex(file)
    return 1
end

function GetMainLevelIndex(file)
    return 1
end

function GetSubLevelIndex(file)
    return 0
end
