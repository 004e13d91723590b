#include "client/app/app.h"

namespace vardant::app {

int main(int, char**, const AppWiring&) { return 0; }

}  // namespace vardant::app
