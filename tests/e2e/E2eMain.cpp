// Entry of the end-to-end tests. The harness itself needs no display: it only
// starts processes and asks X tools, so a plain core application will do.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
