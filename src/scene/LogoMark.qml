// The application's logo, scaled to fit.
import QtQuick
import Quorrel.Scene

LogoImage {
}
