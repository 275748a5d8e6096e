#pragma once

class AIAgent;
class AIGoalCommandActivated;

// Completes the agent's current command when the goal carries it out; nothing for an agent that takes no orders.
void CompleteAcceptedCommand(AIGoalCommandActivated& goal, AIAgent& agent);
