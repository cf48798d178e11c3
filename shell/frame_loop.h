// The steps of the frame loop that start-up also needs.
#pragma once

namespace vantor {

class ClientApp;

// Gives the scene its one camera, for which the coordinates of the field are designed.
void SetUpCamera(ClientApp& app);

// Lays everything out again if the window has changed size since the last call.
void FollowWindowSize(ClientApp& app);

}  // namespace vantor
