-- The "InGameNetworkError" menu set: the lost connection is told, and cross goes on.

function OnInit()
    -- The lobby's messages and the panels' answers: no level has loaded them when the menus start the game online.
    gLocalizer:LoadStrings("Online")
    gLocalizer:LoadStrings("Conditions")
    menu = ceFindObject("ZORMenu")
    typeface = menu:FindTypeface("Online")
    menu:SwitchToMenu("NetworkError", false)
end

function NetworkErrorInit()
    Page("$Online.NetworkErrorTitle", "<buttonimage name=cross> OK")
    menu:SetTextFormat(typeface, -1, 0)
    menu:AddText(56, 120, 400, 24, "$Online.MenuNetworkError")
end

function NetworkErrorUpdate()
    if menu:IsPressed(8) then
        finished = true
    end
end
