-- The sample disc's Domination mode: the sides score by holding the level's domination switches (the switches award
-- the points themselves). The game ends when a side's points reach the game's point limit, or when its play time is
-- up. The level's objectives come with the mode, in the lump "Entity.Objectives.<level>". Each change of the score
-- is traced into the result text as "D:<UCF points>:<Draskari points>;".
TRUE = 1
FALSE = nil

local startTime = nil
local ucfPoints = 0
local draskariPoints = 0

local function Trace(text)
    gGameInterface:SetResultText(gGameInterface:GetResultText() .. text)
end

function OnLoad()
    gGamePlayInfo:LoadLump("Objectives." .. gGamePlayInfo:GetLevelFile())
    Trace("D:OnLoad;")
end

function OnInitialize()
    startTime = gGameInterface:GetTime()
    ucfPoints = 0
    draskariPoints = 0
    Trace("D:OnInitialize;")
end

function OnUpdate()
    local ucf = gGamePlayInfo:GetFactionPoints("UCF")
    local draskari = gGamePlayInfo:GetFactionPoints("DRASKARI")
    if ucf ~= ucfPoints or draskari ~= draskariPoints then
        ucfPoints = ucf
        draskariPoints = draskari
        Trace("D:" .. ucf .. ":" .. draskari .. ";")
    end
end

function IsFinished()
    local limit = gGamePlayInfo:GetMaxPointCount()
    if ucfPoints >= limit or draskariPoints >= limit then
        return TRUE
    end
    if startTime ~= nil and gGameInterface:GetTime() - startTime >= gGamePlayInfo:GetMaxPlayTime() then
        return TRUE
    end
    return FALSE
end

function OnFinish()
    Trace("D:OnFinish;")
end
