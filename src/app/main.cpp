#include "app/Application.h"
#include "platform/Session.h"

int main(int argc, char *argv[])
{
    // Only the real program: the tests make the same objects on the offscreen platform.
    pv::ChooseX11Platform();
    return RunApplication(argc, argv);
}
