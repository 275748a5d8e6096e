#include "mesh/static/ConsoleStaticMesh.h"
