/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal: the handler writes the signal number as one
 * byte to one end of a socket pair, and a QSocketNotifier on the other end reads it on the event
 * loop's thread and emits received(). The socket ends and the deadline's exit status live at file
 * scope because the handler, the object and the detached deadline thread all reach them.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <atomic>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};    // [0] read by the GUI thread, [1] written by the handler
std::atomic<int> endStatus{0}; // what the deadline ends the process with

extern "C" void onTerminationSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed, so the three signals keep their default
    // action of ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        std::perror("klv57-pc: no socket pair for termination signals");
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets a system call that the signal interrupts elsewhere in the program resume
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : Watched)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int number : Watched)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::endProcessWithin(std::chrono::milliseconds deadline, int status)
{
    endStatus = status;
    // The detached thread reads endStatus only when it wakes, so a settleEndStatus() call before
    // the deadline decides the status it exits with.
    std::thread([deadline] {
        std::this_thread::sleep_for(deadline);
        std::fflush(stderr);
        std::_Exit(endStatus.load());
    }).detach();
}

void TerminationSignals::settleEndStatus(int status)
{
    endStatus = status;
}

void TerminationSignals::readPending()
{
    unsigned char byte = 0;
    // Reads one byte per activation; any bytes still waiting make the notifier fire again.
    if (::read(pipeEnds[0], &byte, 1) == 1)
        emit received(byte);
}
