// Runs the test class named on the command line (all of them without a name) under a fresh
// home, configuration, data and state folder, so that no test reads or writes the user's own.
#include "app/AppTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <map>

Q_IMPORT_QML_PLUGIN(Quorrel_AppPlugin)

namespace quorrel::test {

std::map<std::string, std::function<std::unique_ptr<QObject>()>>& testClasses() {
    static std::map<std::string, std::function<std::unique_ptr<QObject>()>> classes;
    return classes;
}

} // namespace quorrel::test

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_STATE_HOME", root + "/state");
    qputenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QUORREL_MODEL_MIRROR");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QApplication app(argc, argv);
    const std::string only = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
    int failures = 0;
    bool ran = false;
    for (auto& [name, make] : quorrel::test::testClasses()) {
        if (!only.empty() && name != only)
            continue;
        ran = true;
        auto object = make();
        QStringList args{QString::fromUtf8(argv[0])};
        for (int i = only.empty() ? 1 : 2; i < argc; ++i)
            args.append(QString::fromUtf8(argv[i]));
        failures += QTest::qExec(object.get(), args);
    }
    if (!ran) {
        std::fprintf(stderr, "no test class named %s\n", only.c_str());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
