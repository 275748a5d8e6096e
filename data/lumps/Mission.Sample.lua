-- The sample level's mission. It makes the three guards the level places at their posts (the disc's humanoid
-- "Soldier"; no AI drives them yet) Draskari and gives each a rifle, gives the player two objectives, "reach the checkpoint" and "destroy the
-- crate", and starts the level's music. The trigger "Doorway" shows the player a subtitle; the checkpoint "YardGate"
-- completes the first objective, the crate's destruction the second, and the trigger "Exit" finishes the level.
-- Each callback and each of these events is traced into the result text ("OnUpdate" only the first time, so that the
-- text stays short over a long level): "OnCheckPoint" for the start checkpoint ("Start") and for "YardGate".
TRUE = 1
FALSE = nil

gLevelDone = nil
local guards = {"Guard1", "Guard2", "Guard3"}
local updated = false
local crateDestroyed = false

local function Trace(text)
    gGameInterface:SetResultText(gGameInterface:GetResultText() .. text)
end

-- The level's text of the key, in the console's language.
local function Text(key)
    return gLocalizer:GetStringByInGameID("Sample", key)
end

local function Succeed(name)
    gGameInterface:SetObjectiveSucceeded(name)
    Trace("M:Objective:" .. name .. ";")
end

function OnIntro()
    Trace("M:OnIntro;")
end

function OnLoad()
    Trace("M:OnLoad;")
    gLocalizer:LoadStrings("Sample")
end

function OnInitialize()
    Trace("M:OnInitialize;")
    for i = 1, #guards do
        -- A level's record cannot give an actor his side: the script does.
        local guard = ceFindObject(guards[i])
        if guard ~= nil then
            guard:SetFaction("DRASKARI")
            guard:AddWeapon("Rifle", 60, 0)
        end
    end
    gGameInterface:AddObjective(0, "ReachCheckpoint", Text("Objective Checkpoint"))
    gGameInterface:AddObjective(0, "DestroyCrate", Text("Objective Crate"))
    gGameInterface:StartStream("SampleMusic", TRUE)
end

function OnCheckPoint(name, checkpoint)
    Trace("M:OnCheckPoint:" .. name .. ";")
    if name == "YardGate" then
        Succeed("ReachCheckpoint")
    end
end

function OnUpdate()
    if not updated then
        updated = true
        Trace("M:OnUpdate;")
    end
    for i = 0, gMsgQueue:GetMessageCount() - 1 do
        local message = gMsgQueue:GetMessage(i)
        if message:GetID() == "Trigger_Up" then
            local sender = message:GetSenderName()
            if sender == "Doorway" then
                Trace("M:Subtitle;")
                gGameInterface:PlaySound("", "", Text("Subtitle Doorway"))
            elseif sender == "Exit" and not gLevelDone then
                Trace("M:Exit;")
                gLevelDone = TRUE
                gGameInterface:CopyMissionScriptGlobalToGameModeScript("gLevelDone")
            end
        end
    end
    if not crateDestroyed then
        local crate = ceFindObject("SupplyCrate")
        if crate ~= nil and crate:IsDestructed() then
            crateDestroyed = true
            Succeed("DestroyCrate")
        end
    end
end

function OnFinish()
    Trace("M:OnFinish;")
end

-- Played from the end-game menu, once there is one.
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
