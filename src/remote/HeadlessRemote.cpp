/*
 * Switches the remote control on for a run without a screen and prints on the console how to reach
 * it. The run password is made before the server starts, and the port can be overridden for this
 * run only. The start leaves the stored active setting unchanged. On failure it writes advice to
 * err, logs the error and returns false.
 */
#include "remote/HeadlessRemote.h"

#include "remote/RemoteControlModel.h"
#include "support/Log.h"

#include <ostream>

bool StartHeadlessRemote(TRemoteControlModel &remote, std::ostream &out, std::ostream &err)
{
    // Before anything listens: the server is reachable from the whole network.
    const QString password = remote.MakeRunPassword();
    bool portGiven = false;
    const int port = qEnvironmentVariableIntValue("TUNELARK_REMOTE_PORT", &portGiven);
    if (portGiven)
        remote.SetRunPort(port);
    if (!remote.Running())
        remote.SetActive(true, false);
    if (!remote.Running()) {
        // The suggested port is the next one up, so 8080 gives 8081; when the port is already
        // MaxPort, the suggestion is MinPort + 1023.
        const int other = remote.Port() < TRemoteControlModel::MaxPort ? remote.Port() + 1 : TRemoteControlModel::MinPort + 1023;
        err << remote.ErrorText().toStdString() << "\n"
            << "The remote control cannot listen on port " << remote.Port()
            << " (another program may use it). Choose another port for this run with TUNELARK_REMOTE_PORT, for example:\n"
            << "  TUNELARK_REMOTE_PORT=" << other << " ./run.sh" << std::endl;
        WriteLog(QStringLiteral("Headless start without the remote control: ") + remote.ErrorText());
        return false;
    }
    out << "Tunelark runs without a screen. Open the remote control in a browser:\n";
    for (const QString &address : remote.ReachableAddresses())
        out << "  " << address.toStdString() << "\n";
    // An empty run password means a stored password is in force.
    if (!password.isEmpty())
        out << "Password for this run: " << password.toStdString() << "\n";
    else
        out << "Sign in with the password set in the remote-control window.\n";
    out << std::flush;
    return true;
}
