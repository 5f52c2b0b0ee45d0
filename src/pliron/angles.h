// pliron: the angle menu and its four angle dialogues.
#pragma once

#include "session.h"

namespace pliron {

// `angle`: cell and file questions, then the ANGLE MENU until its choice 6.
void angle(Session& s);

// The angle dialogues; each runs until its return question is answered yes.
void sub1(Session& s);  // two planes
void sub2(Session& s);  // two directions
void sub3(Session& s);  // a pole and a direction
void sub4(Session& s);  // two triples as planes, directions, pole and direction

}  // namespace pliron
