// Window tests over a program folder holding the shipped settings files, with its environment and scripted boxes.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "ScriptedUI.h"
#include "app/Env.h"

inline const QString kShippedDataDir =
    QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');

class WindowEnvTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString prog;  // the program folder, ending in "/"
    std::unique_ptr<TMyEnv> env;
    TScriptedUI boxes;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prog = dir.path() + QLatin1Char('/');
        CopyShippedData();
    }
    void TearDown() override { StopEnv(); }
    // The shipped settings files, fresh, in the program folder; extraIni: lines appended to Calvetta.ini.
    void CopyShippedData(const QString& extraIni = QString()) {
        for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"}) {
            QFile::remove(prog + QLatin1String(name));
            ASSERT_TRUE(QFile::copy(kShippedDataDir + QLatin1String(name), prog + QLatin1String(name))) << name;
        }
        if (!extraIni.isEmpty()) {
            QFile ini(prog + QStringLiteral("Calvetta.ini"));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write(extraIni.toUtf8());
        }
    }
    void StartEnv() {
        env = std::make_unique<TMyEnv>(prog);
        env->LoadComplete();
        MyEnv = env.get();
        SetMessageUI(&boxes);
    }
    void StopEnv() {
        SetMessageUI(nullptr);
        MyEnv = nullptr;
        env.reset();
    }
};
