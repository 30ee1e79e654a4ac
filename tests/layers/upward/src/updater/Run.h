#pragma once
// Fixture: the layer above.
