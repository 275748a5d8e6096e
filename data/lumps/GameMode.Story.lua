-- The sample disc's story mode: one player, playing alone from the first pad. Its player creation function makes the
-- player's soldier ("Soldier_3rd", whose first-person hands the view binds) at a spawn point with his first-person
-- view, carrying a pistol and two hand grenades, and lets him take up what he walks over. He is named Kovra, the
-- playable character the sample routes need: Velnir may not climb ladders, and only Kovra crawls and grabs ropes. The
-- character's record gives the view the HUD's pictures, and the fire modes' Kovra blocks give it the crosshairs. The
-- level ends once the mission has won it: the mission copies its "gLevelDone" into this script. Each callback is
-- traced into the result text ("OnUpdate" only the first time, so that the text stays short over a long level).
TRUE = 1
FALSE = nil

gLevelDone = nil
local updated = false

local function Trace(text)
    gGameInterface:SetResultText(gGameInterface:GetResultText() .. text)
end

-- The player creation function of player entries: the actor at the spawn point, with the view the pad drives.
function CreateStoryPlayer(spawnPoint, index)
    local player = gGameInterface:CreatePlayer(index, "Kovra", "Soldier_3rd", "UCF", spawnPoint)
    if player == nil then
        return nil
    end
    player:SetUseAmmoPickups(TRUE)
    player:SetUseHealthPickups(TRUE)
    player:SetUseHandGrenadePickups(TRUE)
    player:SetUseWeaponPickups(TRUE)
    player:AddWeapon("HandGrenade", 2, 0)
    player:AddWeapon("Pistol", 24, 0)
    player:SwitchToFirstWeapon()
    return player
end

function OnLoad()
    Trace("G:OnLoad;")
    -- The player's soldier with his first-person hands, his weapons and his grenades.
    gGamePlayInfo:LoadLump("Player")
    gGamePlayInfo:LoadLump("Weapons")
    gGamePlayInfo:LoadLump("Explosives")
end

function OnInitialize()
    Trace("G:OnInitialize;")
    gGamePlayInfo:SetNrOfPlayers(1)
    gGamePlayInfo:SetPlayerJoystick(0, 0)
    gGamePlayInfo:SetPlayerCreationFunction(0, "CreateStoryPlayer")
    -- A profile loaded before the level keeps its bindings and options; without one the player gets the defaults.
    if gGamePlayInfo:GetPlayerProfile(0) == nil then
        gGamePlayInfo:CreatePlayerProfile(0, "Private", "", "", "", 0)
    end
    CreateStoryPlayer("SampleStart", 0)
end

function OnUpdate()
    if not updated then
        updated = true
        Trace("G:OnUpdate;")
    end
end

function IsFinished()
    if gLevelDone then
        return TRUE
    end
    return FALSE
end

function OnFinish()
    Trace("G:OnFinish;")
end
