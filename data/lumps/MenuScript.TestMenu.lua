-- The test menu set: two pages built from the widgets of the menu manager.
--
-- "Main": a header over the gradient, a framed rectangle, a selection of three texts (the middle one disabled) whose
-- last opens "Other", the toggle arrows beside the first, and a controls line with button pictures and the player's
-- name from the profile. Up and down move the selection, cross activates it, start ends the set.
-- "Other": a header, a text with a button picture and the player's kills from the profile, and circle goes back;
-- square opens "Controller".
-- "Controller": the controller configuration screen over the player's bindings; cross remaps the next button pressed,
-- circle goes back, tracing whether the configuration is sane.
-- "Widgets" (the pad's select button on "Main"): the header and footer frame, a sorted list box of the four
-- characters, a name field whose keyboard square opens, a map select over two of the set's pictures that left and
-- right move, and a dialog box that triangle asks; circle goes back. Cross on the list and the answers are traced.
-- "Characters" (start on "Widgets"): the character select over a list of the four characters, in front of the looping
-- background movie, with the first music playing; up and down move, cross chooses and cross-fades to the second music
-- over half a second, which plays on, and once the choice has played the page goes back, tracing the character and
-- whether it could be chosen (Dace, disabled, cannot).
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
    if menu:IsPressed(7) then
        menu:SwitchToMenu("Widgets", true)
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
    if menu:IsPressed(9) then
        menu:SwitchToMenu("Controller", true)
    end
end

function ControllerInit()
    Trace("ControllerInit")
    menu:SetTextFormat(typeface, -1, 0)
    config = menu:AddControllerConfig()
    menu:SetTextFormat(typeface, 0, 0)
    menu:AddText(56, 410, 400, 24, "<controls><buttonimage name=cross> Remap  <buttonimage name=circle> Back</controls>")
end

function ControllerEntry()
    Trace("ControllerEntry")
end

function ControllerUpdate()
    if menu:IsPressed(8) then
        config:DoRemap()
    end
    if menu:IsPressed(10) then
        if config:IsConfigurationSane() then
            Trace("Sane")
        else
            Trace("Not sane")
        end
        menu:ReturnToPreviousMenu()
    end
end

function WidgetsInit()
    Trace("WidgetsInit")
    menu:SetTextFormat(typeface, -1, 0)
    frame = menu:AddHeaderFooter("", typeface)
    frame:SetIndentHeights(48, 400)
    frame:SetGradientHeights(52, 396)
    frame:SetTitleCentered("<header>Widgets</header>", "")
    frame:SetControlsText("<controls><buttonimage name=cross> Choose  <buttonimage name=circle> Back</controls>")
    list = menu:AddListBox(40, 120, 200, 100)
    list:SetItemHeight(24)
    list:SetColumn(0, 0, -1, "Character", "")
    list:SetTextItems("Kovra;Yrsel;Dace;Corwell", ";")
    list:SortOnColumn(0)
    field = menu:AddTextField(280, 120, 200, 24, "Name")
    field:SetInputMode(1)
    maps = menu:AddMapSelect(0, 290, 512, 100)
    maps:SetButtons(0, 1, 8, 11)
    maps:AddMap("Gradient", "First map", true)
    maps:AddMap("ToggleArrows", "Second map", false)
end

function WidgetsEntry()
    Trace("WidgetsEntry")
end

function WidgetsUpdate()
    if list:IsFinished() then
        Trace("Chose " .. list:GetSelectedItemText())
    end
    if menu:IsPressed(9) then
        field:DoInput(0, 0, 1)
        Trace("Typed " .. field:GetText())
    end
    if menu:IsPressed(11) then
        Trace("Answered " .. menu:DialogBox("Question", "Keep the name?", "JOY_SELECT;Yes|JOY_CANCEL;No"))
        Trace("Map " .. maps:GetSelectedMapName())
    end
    if menu:IsPressed(10) then
        menu:ReturnToPreviousMenu()
    end
    if menu:IsPressed(6) then
        menu:SwitchToMenu("Characters", true)
    end
end

function CharactersInit()
    Trace("CharactersInit")
    menu:SetTextFormat(typeface, -1, 0)
    characters = menu:AddListBox(40, 120, 160, 100)
    characters:SetItemHeight(24)
    characters:SetTextItems("Corwell;Kovra;Dace;Yrsel", ";")
    select = menu:AddCharacterSelect(characters)
    select:EnableCharacter("dace", false)
    menu:SetTextFormat(typeface, 0, 0)
    menu:AddText(56, 360, 400, 24, "<controls><buttonimage name=cross> Choose</controls>")
end

function CharactersEntry()
    Trace("CharactersEntry")
    menu:SetBackgroundMovie("MOVIE/MENUBACK")
    menu:StartStream("MenuMusicA", true)
    chosen = false
    fading = false
end

function CharactersUpdate()
    if menu:IsPressed(8) and not fading then
        fading = true
        menu:FadeStreamTo("MenuMusicB", true, 0.5)
    end
    if select:HasFinished() and not chosen then
        chosen = true
        local valid = "invalid"
        if select:IsSelectionValid() then
            valid = "valid"
        end
        Trace("Character " .. characters:GetSelectedItemText() .. " " .. valid)
        menu:ReturnToPreviousMenu()
    end
end

function IsFinished()
    return finished
end
