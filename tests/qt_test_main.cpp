// The tests' main(): the offscreen platform, one application object, and an exit that does not
// wait for a program thread that some tests leave running.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime_dir = QDir::tempPath().toUtf8() + "/dragon-tests-runtime";
        QDir().mkpath(QString::fromUtf8(runtime_dir));
        QFile::setPermissions(QString::fromUtf8(runtime_dir),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_dir);
    }
    platform::create_application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
