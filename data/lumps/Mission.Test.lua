-- The sample disc's mission: it traces each of its level callbacks into the result text. The start checkpoint's
-- callback is left out, so that the trace holds only the level's own steps.
TRUE = 1
FALSE = nil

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
end

function OnUpdate()
    Trace("M:OnUpdate;")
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
