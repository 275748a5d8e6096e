-- The script of the cut scene "Cutscene.DoorOpen" on the level "Objects": it starts the timer "DoorTimer" as the
-- scene begins and "GateTimer" as it ends, which the mission sees and traces.
function OnInitialize()
    ceFindObject("DoorTimer"):Start()
end

function OnFinish()
    ceFindObject("GateTimer"):Start()
end
