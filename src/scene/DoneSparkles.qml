// The burst of a completion mark: six sparkles flying out from the middle of a `markSize`-point
// mark, `age` seconds after the card was marked complete. The six are written out rather than
// repeated so that their bindings to the burst's age are compiled with the module: a repeated
// delegate's bindings to the burst would be run by the QML engine on every frame.
import QtQuick

Item {
    id: burst

    property real age: 0
    property real markSize: 14

    DoneSparkle { index: 0; age: burst.age; markSize: burst.markSize }
    DoneSparkle { index: 1; age: burst.age; markSize: burst.markSize }
    DoneSparkle { index: 2; age: burst.age; markSize: burst.markSize }
    DoneSparkle { index: 3; age: burst.age; markSize: burst.markSize }
    DoneSparkle { index: 4; age: burst.age; markSize: burst.markSize }
    DoneSparkle { index: 5; age: burst.age; markSize: burst.markSize }
}
