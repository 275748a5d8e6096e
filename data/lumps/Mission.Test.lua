-- The sample disc's mission: it traces each of its level callbacks into the result text, each checkpoint taken (the
-- start checkpoint, then "Bridge") and each "Trigger_Up" and "Trigger_Down" of the level's triggers with the
-- trigger's name. It makes the player "Runner" at "Path0" and walks him along the level's path, one spawn point
-- every quarter of a second, through the trigger "UpAndDown" and onto the checkpoint "Bridge".
TRUE = 1
FALSE = nil

local path = {"Path1", "Path2", "Path3", "Path4", "Path5", "Path6"}
local runner = nil
local step = 0
local nextStep = nil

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
    runner = gGameInterface:CreatePlayer(0, "Runner", "Runner", "UCF", "Path0")
    step = 0
    nextStep = gGameInterface:GetTime() + 0.25
end

function OnCheckPoint(name, checkpoint)
    Trace("M:OnCheckPoint:" .. name .. ";")
end

function OnUpdate()
    Trace("M:OnUpdate;")
    for i = 0, gMsgQueue:GetMessageCount() - 1 do
        local message = gMsgQueue:GetMessage(i)
        local id = message:GetID()
        if id == "Trigger_Up" or id == "Trigger_Down" then
            Trace("M:" .. id .. ":" .. message:GetSenderName() .. ";")
        end
    end
    if runner ~= nil and step < #path and gGameInterface:GetTime() >= nextStep then
        step = step + 1
        gGameInterface:Teleport(runner, path[step])
        nextStep = nextStep + 0.25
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

-- The radio and the music: the mission loads the radio lines' lump, and once the player is made it starts the looping
-- music stream and plays him the level's radio chain ("Radio_Contact", "Radio_Static", "Radio_Moving"); each message
-- posts its name when its speech has ended, and the mission keeps the names in the order they came. GetRadioHeard
-- answers them, one ";" after each.
local radioHeard = ""
local radioNames = {Radio_Contact = true, Radio_Static = true, Radio_Moving = true}

local loadWithoutRadio = OnLoad
function OnLoad()
    loadWithoutRadio()
    gGamePlayInfo:LoadLump("Radio")
end

local initializeWithoutRadio = OnInitialize
function OnInitialize()
    initializeWithoutRadio()
    gGameInterface:StartStream("Music", TRUE)
    gGameInterface:PlayRadioMessage("Radio_Contact")
end

local updateWithoutRadio = OnUpdate
function OnUpdate()
    updateWithoutRadio()
    for i = 0, gMsgQueue:GetMessageCount() - 1 do
        local id = gMsgQueue:GetMessage(i):GetID()
        if radioNames[id] then
            radioHeard = radioHeard .. id .. ";"
        end
    end
end

function GetRadioHeard()
    return radioHeard
end

-- The intro: the disc's sample movie ("MOVIE/INTRO"), played before the level starts, with its subtitles from the
-- "Cutscenes" topic (when the level runs with a localizer).
local introWithoutMovie = OnIntro
function OnIntro()
    introWithoutMovie()
    if gLocalizer then
        gLocalizer:LoadStrings("Cutscenes")
    end
    gGameInterface:PlayMovie("MOVIE/INTRO")
end
