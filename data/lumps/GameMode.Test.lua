-- The sample disc's game mode: it traces each of its callbacks into the result text and ends the level 2.0 seconds
-- after it was initialised.
TRUE = 1
FALSE = nil

local startTime = nil

local function Trace(text)
    gGameInterface:SetResultText(gGameInterface:GetResultText() .. text)
end

function OnLoad()
    Trace("G:OnLoad;")
end

function OnInitialize()
    startTime = gGameInterface:GetTime()
    Trace("G:OnInitialize;")
end

function OnUpdate()
    Trace("G:OnUpdate;")
end

function IsFinished()
    if startTime ~= nil and gGameInterface:GetTime() - startTime >= 2.0 then
        return TRUE
    end
    return FALSE
end

function OnFinish()
    Trace("G:OnFinish;")
end
