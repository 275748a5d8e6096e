-- The test menu set: two pages built from the widgets of the menu manager.
--
-- "Main": a header over the gradient, a framed rectangle, a selection of three texts (the middle one disabled) whose
-- last opens "Other", the toggle arrows beside the first, and a controls line with button pictures and the player's
-- name from the profile. Up and down move the selection, cross activates it, start ends the set.
-- "Other": a header, a text with a button picture and the player's kills from the profile, and circle goes back.
--
-- The script keeps a trace of the pages it enters ("trace"), which the tests read through GetTrace.

trace = ""
finished = false

function Trace(text)
    trace = trace .. text .. ";"
end

function GetTrace()
    return trace
end

function OnInit()
    menu = ceFindObject("ZORMenu")
    typeface = menu:FindTypeface("TestMenu")
    menu:SwitchToMenu("Main", false)
end

function MainInit()
    Trace("MainInit")
    menu:SetTextFormat(typeface, 0, 0)
    menu:SetBurn(false)
    menu:AddImage(0, 0, 64, 32, 224, 24, "Gradient")
    header = menu:AddText(56, 24, 400, 32, "<header>Test menu</header>")
    menu:SetColor("20305080")
    menu:AddRectangle(96, 80, 320, 200)
    menu:SetColor("FFFFFFFF")
    menu:SetTextFormat(typeface, -1, 0)
    menu:SetSelectSize(3)
    selection = menu:CreateSelection()
    selection:SetStyle(1, "3060A0C0")
    start = menu:AddText(136, 110, 240, 24, "Start")
    options = menu:AddText(136, 150, 240, 24, "Options")
    other = menu:AddText(136, 190, 240, 24, "Other page")
    options:SetEnabled(false)
    selection:AddItem(start)
    selection:AddItem(options)
    selection:AddSubMenu(other, "Other")
    menu:AddImage(0, 0, 16, 16, 112, 114, "ToggleArrows")
    menu:AddImage(16, 0, 16, 16, 376, 114, "ToggleArrows")
    menu:SetTextFormat(typeface, 0, 0)
    menu:AddText(56, 300, 400, 24, "<controls><buttonimage name=cross> Select  <buttonimage name=trc-cancel> Back</controls>")
    menu:AddText(56, 340, 400, 24, "Player: <profile type=Campaign name=Name>")
end

function MainEntry()
    Trace("MainEntry")
end

function MainUpdate()
    selection:Update(2, 3)
    if menu:IsPressed(8) then
        selection:Activate()
    end
    if menu:IsPressed(6) then
        finished = true
    end
end

function OtherInit()
    Trace("OtherInit")
    menu:SetTextFormat(typeface, 0, 0)
    menu:AddText(56, 24, 400, 32, "<header>Other page</header>")
    menu:AddImage(0, 0, 64, 32, 224, 80, "Gradient")
    menu:AddText(56, 160, 400, 24, "Kills: <profile type=Campaign name=Kills>")
    menu:AddText(56, 300, 400, 24, "<controls><buttonimage name=circle> Back</controls>")
end

function OtherEntry()
    Trace("OtherEntry")
end

function OtherUpdate()
    if menu:IsPressed(10) then
        menu:ReturnToPreviousMenu()
    end
end

function IsFinished()
    return finished
end
